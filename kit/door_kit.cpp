// The kit's operations, as the door programs call them.
#include "kit/door_kit.h"

#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "command/command.h"
#include "kit/door_kit_state.h"
#include "kit/session_signals.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "terminal/charset_probe.h"

using namespace door_kit_detail;

DoorKit::DoorKit(Clock& clock, std::unique_ptr<CallerLine> line, std::optional<LineOptions> options)
    : state_(std::make_unique<State>(clock, std::move(line), options)) {}

DoorKit::~DoorKit() {
  Restore();
}

const std::string& DoorKit::Message(DoorMessage message) const {
  return state_->messages[IndexOf(message)];
}

int DoorKit::Setting(DoorSetting setting) const {
  return state_->settings[IndexOf(setting)];
}

CallerLine* DoorKit::Target() const {
  return state_->local ? state_->console.get() : state_->line.get();
}

bool DoorKit::StatusShown() const {
  return state_->local && state_->setUp && Setting(DoorSetting::kStatusShown) == 1 &&
         Setting(DoorSetting::kTextRows) <= 24;
}

void DoorKit::DoorSetup(const DoorMessages& messages, const DoorSettings& settings) {
  State& s = *state_;
  s.messages = messages;
  s.settings = settings;
  s.out.mode = TerminalModeOf(Message(DoorMessage::kGraphicsMode));
  s.local = TextValue(Message(DoorMessage::kComPort)) < 1;
  bool readsAvatar = Setting(DoorSetting::kLocalAvatar) == 1;
  if (s.local) {
    // The local keyboard has Alt keys; the caller's line has none, and its
    // telnet and character set settings mean nothing here.
    s.console = s.given ? std::move(s.given)
                        : OpenStreamLine(STDIN_FILENO, STDOUT_FILENO, "\x1b[r\x1b[0m\r\n");
    s.line = std::make_unique<NoLine>();  // no port is opened in local mode
    s.in.keys = KeyDecoder(KeyPolicy{true});
    s.in.escapeGapMs = kLocalEscapeGapMs;
    s.out.utf8.emplace(readsAvatar);
  } else {
    s.line = s.given ? std::move(s.given) : OpenStreamLine(STDIN_FILENO, STDOUT_FILENO);
    s.in.keys = KeyDecoder(KeyPolicy{false});
    if (s.options.telnet) s.telnet = std::make_unique<TelnetCodec>(s.out.pending);
  }
  InstallSessionSignals();
  // The door's texts are written for ANSI terminals; the caller gets them in
  // the form of its mode. The local screen reads them all as they are.
  s.out.form =
      ModeForm(s.out.mode, !s.local, std::clamp<int>(Setting(DoorSetting::kTextRows), 1, 25));
  int64_t minutes = RoundToInt32(TextValue(Message(DoorMessage::kMinutesLeft)));
  s.watch.startTicks = s.clock.Ticks();
  s.watch.grantedTicks = minutes * 1092 - 18;
  s.setUp = true;
  if (s.telnet) s.telnet->Negotiate();
  if (!s.local) {
    if (s.options.probeCharset) ProbeCallerCharset();
    if (s.options.utf8) s.out.utf8.emplace(readsAvatar);
  }
  if (s.local) {
    EmitLocal("\x1b[0m\x1b[2J");
    if (StatusShown()) EmitLocal(ScrollRegion());
    EmitLocal("\x1b[H");
    DrawStatusLine();
  }
  CheckTime();
}

// The probe's bytes go out as they are, before any UTF-8 translation; keys
// the caller typed meanwhile are kept for the first key wait.
void DoorKit::ProbeCallerCharset() {
  State& s = *state_;
  ProbeLine probe;
  probe.send = [&](std::string_view bytes) {
    if (s.telnet)
      s.telnet->Send(bytes);
    else
      s.out.pending.append(bytes);
    Flush(FlushMode::kBounded);
  };
  probe.nextByte = [&](int64_t untilMs) {
    while (!s.watch.inputEnded && !HangupSignalled()) {
      int64_t now = s.clock.MonotonicMs();
      if (now >= untilMs) break;
      if (!s.line->Wait(untilMs - now, true, false, true).input) continue;
      int c = s.line->ReadByte();
      if (c == CallerLine::kNoByte) continue;
      if (c == CallerLine::kEndOfInput) {
        s.watch.inputEnded = true;  // the first key wait ends the session
        break;
      }
      unsigned char byte = static_cast<unsigned char>(c);
      if (!s.telnet || s.telnet->Receive(byte, byte)) return static_cast<int>(byte);
    }
    return -1;
  };
  ProbeResult result = ProbeCharset(s.clock, probe);
  s.options.utf8 = result.charset == Charset::kUtf8;
  s.options.probeCharset = false;
  PutCharsetInEnvironment(result.charset);
  for (char c : result.typed) s.in.keys.Feed(static_cast<unsigned char>(c));
  s.in.lastByteMs = s.clock.MonotonicMs();
}

void DoorKit::DoorSetOption(DoorSetting setting, int value) {
  if (IndexOf(setting) >= state_->settings.size()) return;
  state_->settings[IndexOf(setting)] = static_cast<int16_t>(value);
}

void DoorKit::DoorSetText(DoorMessage message, const std::string& text) {
  if (IndexOf(message) >= state_->messages.size()) return;
  state_->messages[IndexOf(message)] = text;
}

void DoorKit::DoorPrint(std::string_view text) {
  Emit(text);
  CheckTime();
}

void DoorKit::DoorPrintLine(std::string_view text) {
  Emit(text);
  Emit("\r\n");
  CheckTime();
}

void DoorKit::DoorLocate(int row, int column) {
  Emit(LocateBytes(state_->out.mode, state_->out.form.cursor(), row, column));
}

void DoorKit::DoorColor(PcColour foreground, PcColour background) {
  Emit(ColorBytes(state_->out.mode, state_->out.color, static_cast<int>(foreground),
                  static_cast<int>(background)));
}

void DoorKit::DoorClearScreen() {
  Output& o = state_->out;
  Emit(ClearScreenBytes(o.mode));
  if (o.mode == TerminalMode::kAnsi) o.color = Attribute{};
  o.form.Home();
}

std::string DoorKit::DoorCenter(std::string_view text) {
  return CenterPrefix(state_->out.mode, state_->out.form.cursor().row, text.size()) +
         std::string(text);
}

std::string DoorKit::DoorGetKey() {
  return ReadKey();
}

std::string DoorKit::DoorInputLine(std::string_view prompt, const InputField& field) {
  Output& o = state_->out;
  DoorPrint(prompt);
  Attribute before = o.color;
  size_t length = static_cast<size_t>(std::max(field.length, 0));
  DoorColor(field.foreground, field.background);
  Emit(std::string(length, ' '));
  // Back to the start of the field: the caller's mode has its own form of
  // the move (AVATAR moves, backspaces).
  if (length > 0) Emit("\x1b[" + IntText(length) + "D");
  std::string result;
  for (;;) {
    std::string key = ReadKey();
    if (key.size() != 1) continue;  // a cursor or function key enters nothing
    char c = key[0];
    if (c == kCr) break;
    if (c == 27) {
      for (size_t i = 0; i < result.size(); ++i) Emit("\b \b");
      result.clear();
    } else if (c == 8 || c == 127) {
      if (!result.empty()) {
        result.pop_back();
        Emit("\b \b");
      }
    } else if (static_cast<unsigned char>(c) >= 32 && result.size() < length) {
      if (field.upperCase) c = Upper(c);
      result += c;
      Emit(std::string(1, c));
    }
  }
  DoorColor(static_cast<PcColour>(before.foreground), static_cast<PcColour>(before.background));
  DoorPrint("\r\n");
  return result;
}

std::string DoorKit::DoorPromptKey(std::string_view prompt, std::string_view allowedKeys) {
  DoorPrint(prompt);
  std::string allowed;
  for (char c : allowedKeys) allowed += Upper(c);
  for (;;) {
    std::string key = ReadKey();
    if (key.size() != 1) continue;
    char c = Upper(key[0]);
    if (allowed.find(c) != std::string::npos) return std::string(1, c);
  }
}

void DoorKit::DropFileRest(size_t fileEnd) {
  Output& o = state_->out;
  if (o.sent < fileEnd) o.pending.erase(o.sent, fileEnd - o.sent);
  o.fileEnd = 0;
}

void DoorKit::DoorShowFile(const std::string& fileName, FileDisplay display) {
  State& s = *state_;
  Output& o = s.out;
  std::string contents;
  try {
    contents = ReadWholeFile(fileName);
  } catch (const FileError& error) {
    if (error.errnum() != ENOENT && error.errnum() != ENOTDIR) throw;
    DoorPrint(Message(DoorMessage::kFileNotFound));
    DoorWait(Ticks(Setting(DoorSetting::kNotFoundTicks)));
    return;
  }

  DoorPrint(Message(display == FileDisplay::kPauseOnly ? DoorMessage::kShowFilePauseOnlyHead
                                                       : DoorMessage::kShowFileHead));
  const std::string& pauseText = Message(DoorMessage::kPauseKey);
  const std::string& stopText = Message(DoorMessage::kStopKey);
  char pauseKey = Upper(pauseText.empty() ? 'P' : pauseText[0]);
  char stopKey = Upper(stopText.empty() ? 'S' : stopText[0]);
  // The whole file is queued at once and goes out in as few writes as the
  // line takes; between two writes the kit looks at the keys.
  o.holdBack = true;
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{o.holdBack};
  Emit(contents);
  o.fileEnd = o.pending.size();
  CallerLine* target = Target();
  int64_t stuckLimitMs = static_cast<int64_t>(Setting(DoorSetting::kIdleSeconds)) * 1000;
  while (target && o.sent < o.pending.size()) {
    long n = target->WriteSome(std::string_view(o.pending).substr(o.sent));
    if (n == CallerLine::kLineGone) {
      o.sent = o.pending.size();
      break;
    }
    if (n > 0) {
      o.sent += static_cast<size_t>(n);
      o.stalledSinceMs = -1;
    }
    // The keys typed so far: a key other than pause or stop is typed ahead,
    // and it stays for the next key wait.
    while (Await(s.clock.MonotonicMs(), Wait::kFileDisplay, false).input) {
    }
    Key key;
    if (s.in.keys.Peek(key) && key.kind == Key::Kind::kChar) {
      char c = Upper(static_cast<char>(key.code));
      if (c == pauseKey) {
        s.in.keys.Take(key);
        RestartIdleWait();
        if (AwaitKey(s.clock.MonotonicMs() +
                         static_cast<int64_t>(Setting(DoorSetting::kPauseSeconds)) * 1000,
                     Wait::kFileDisplay))
          s.in.keys.Take(key);  // the key that ends the pause
        o.stalledSinceMs = -1;
        continue;
      }
      if (c == stopKey && display != FileDisplay::kPauseOnly) {
        s.in.keys.Take(key);
        DropFileRest(o.fileEnd);
        continue;
      }
    }
    if (n != 0 || o.sent >= o.pending.size()) continue;
    if (o.stalledSinceMs < 0) o.stalledSinceMs = s.clock.MonotonicMs();
    if (s.clock.MonotonicMs() - o.stalledSinceMs > stuckLimitMs) CarrierLoss();
    Await(o.stalledSinceMs + stuckLimitMs + 1, Wait::kFileDisplay, true);
  }
  if (o.sent >= o.pending.size()) {
    o.pending.clear();
    o.sent = 0;
  }
  CheckTime();
}

std::chrono::minutes DoorKit::DoorMinutesLeft() {
  CheckTime();
  return std::chrono::minutes(MinutesLeftNow());
}

void DoorKit::DoorExit() {
  DoorExit(SessionEnd::kLeft);
}

void DoorKit::DoorExit(SessionEnd end) {
  State& s = *state_;
  if (s.ended) throw DoorSessionEnd{end};
  if (s.out.mode != TerminalMode::kPlain) Emit("\x1b[0m");
  s.out.color = Attribute{};
  if (s.local) {
    EmitLocal("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  } else {
    ShowOnStatusRow(25, CenteredStatusRow(Message(DoorMessage::kReturningToBbs)));
  }
  EndSession(end);
}

void DoorKit::DoorWait(Ticks ticks) {
  State& s = *state_;
  int64_t deadline = s.clock.MonotonicMs() + TicksToMs(ticks.count());
  for (;;) {
    PollChecks(Wait::kTicks);
    Flush(FlushMode::kBounded);
    if (s.clock.MonotonicMs() >= deadline) return;
    // No caller's input is read here: keys typed now belong to the next key wait.
    Await(deadline, Wait::kTicks, false);
  }
}

int DoorKit::DoorRunCommand(std::string_view commandLine, const CommandOptions& options) {
  State& s = *state_;
  // A caller already gone, or a door whose parent has gone, puts no other
  // door on the line: the session ends as on carrier loss instead. Shielded
  // work (handing the gold back) still runs.
  if (!options.shielded && s.setUp && !s.ended && HangupSignalled()) CarrierLoss();
  Flush(FlushMode::kBounded);
  if (s.line) s.line->Suspend();
  if (s.console) s.console->Suspend();
  int status = RunCommand(commandLine, options);
  if (s.line) s.line->Resume();
  if (s.console) s.console->Resume();
  // A door run as the child has drawn its own status line and reset the
  // scroll region on leaving; the local screen gets ours back.
  if (StatusShown()) {
    EmitLocal(ScrollRegion());
    DrawStatusLine();
  }
  return status;
}

void DoorKit::DosShell() {
  State& s = *state_;
  Emit("\r\n" + Message(DoorMessage::kShellStart) + "\r\n");
  EmitLocal("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  EmitLocal(Utf8Screen().Translate("\r\n" + Message(DoorMessage::kShellLocal)));
  EmitLocal("\x1b[" + IntText(Setting(DoorSetting::kShellRow)) + ";1H");
  Flush(FlushMode::kBounded);
  if (s.console) s.console->Suspend();
  RunCommand("/bin/sh");
  if (s.console) s.console->Resume();
  s.settings[IndexOf(DoorSetting::kAfterShellOrChat)] = 1;
  if (StatusShown()) EmitLocal(ScrollRegion());
  DrawStatusLine();
  EmitLocal("\x1b[1;1H");
  s.out.form.Home();
  RestartIdleWait();
  DoorPrintLine("\r\n" + Message(DoorMessage::kShellReturn) + "\r\n");
}

int DoorNetworkQuery() {
  return 0;
}

int DoorMultitasker() {
  return 0;
}
