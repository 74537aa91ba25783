#include "kit/door_kit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "kit/render.h"
#include "kit/session_signals.h"
#include "platform/command.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"

namespace {

constexpr int kMaxPollMs = 1000;     // supervision runs at least once a second
constexpr int kEscapeGapMs = 50;     // ESC and its letter come this close together
constexpr size_t kFlushAt = 16384;   // a long send goes out in pieces of this size
constexpr size_t kShowChunk = 1024;  // file display looks at the caller's keys this often
constexpr int kTimeFieldColumn = 72;
constexpr int kTimeFieldWidth = 9;
constexpr int kTimeoutKey = -3;  // WaitByte: the deadline passed
constexpr char kCr = '\r';
constexpr char kLf = '\n';

std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

// The scan code of a terminal's key sequence (after ESC [ or ESC O), or 0.
int ScanCode(const std::string& sequence) {
  static const struct {
    const char* text;
    int scan;
  } kKeys[] = {{"A", 72},   {"B", 80},   {"C", 77},   {"D", 75},   {"H", 71},    {"F", 79},
               {"1~", 71},  {"7~", 71},  {"4~", 79},  {"8~", 79},  {"2~", 82},   {"3~", 83},
               {"5~", 73},  {"6~", 81},  {"P", 59},   {"Q", 60},   {"R", 61},    {"S", 62},
               {"11~", 59}, {"12~", 60}, {"13~", 61}, {"14~", 62}, {"15~", 63},  {"17~", 64},
               {"18~", 65}, {"19~", 66}, {"20~", 67}, {"21~", 68}, {"23~", 133}, {"24~", 134}};
  for (const auto& key : kKeys)
    if (sequence == key.text) return key.scan;
  return 0;
}

}  // namespace

struct DoorKit::State {
  explicit State(Clock& c, std::unique_ptr<CallerLine> l) : clock(c), given(std::move(l)) {}

  Clock& clock;
  std::unique_ptr<CallerLine> given;
  // The caller's line (none in local mode) and the local console (none in
  // remote mode); input comes from the one that is open.
  std::unique_ptr<CallerLine> line;
  std::unique_ptr<CallerLine> console;
  bool setUp = false;
  bool restored = false;
  bool ended = false;

  DoorMessages messages;
  DoorSettings settings{};
  TerminalMode mode = TerminalMode::kAnsi;
  bool local = true;
  Attribute color;
  CursorTracker tracker;
  LocalScreenTranslator translator;
  std::string lineOut;    // bytes for the caller's line, sent at the next wait
  std::string screenOut;  // bytes for the local screen, sent likewise

  int64_t startTicks = 0;
  int64_t grantedTicks = 0;
  bool timeWarned = false;
  std::string shownTimeField;

  int64_t idleSinceMs = 0;
  bool idleWarned = false;
  bool lastWasCr = false;
  int pushedBack = -1;  // a byte read ahead: while decoding an ESC, or during a file display

  const std::string& Message(int n) const { return messages[static_cast<size_t>(n - 1)]; }
  int Setting(int n) const { return settings[static_cast<size_t>(n - 1)]; }
  CallerLine* Input() const { return local ? console.get() : line.get(); }
  bool StatusShown() const { return local && setUp && Setting(17) == 1 && Setting(6) <= 24; }
  int StatusAttribute() const { return Setting(8); }
};

DoorKit::DoorKit(Clock& clock, std::unique_ptr<CallerLine> line)
    : state_(std::make_unique<State>(clock, std::move(line))) {}

DoorKit::~DoorKit() {
  Restore();
}

// ---- output ----------------------------------------------------------------

void DoorKit::Emit(std::string_view bytes) {
  State& s = *state_;
  s.tracker.Follow(bytes);
  if (s.local) {
    if (!s.console) return;
    s.screenOut += s.translator.Translate(bytes);
    if (s.translator.TakeCleared()) DrawStatusLine();
  } else {
    if (!s.line) return;
    s.lineOut.append(bytes);
  }
  if (s.lineOut.size() >= kFlushAt || s.screenOut.size() >= kFlushAt) Flush();
}

void DoorKit::EmitLocal(std::string_view ansiBytes) {
  if (state_->local && state_->console) state_->screenOut.append(ansiBytes);
}

void DoorKit::Flush() {
  State& s = *state_;
  if (!s.lineOut.empty() && s.line) s.line->Write(s.lineOut);
  if (!s.screenOut.empty() && s.console) s.console->Write(s.screenOut);
  s.lineOut.clear();
  s.screenOut.clear();
}

std::string DoorKit::TimeField() const {
  const State& s = *state_;
  if (s.Setting(9) != 1) return s.Message(25);
  return SignedText(MinutesLeftNow()) + s.Message(37);
}

void DoorKit::DrawStatusLine() {
  State& s = *state_;
  if (!s.StatusShown()) return;
  s.shownTimeField = TimeField();
  std::array<std::string, 2> rows = StatusRows(
      s.Message(24), s.Message(30), s.Message(s.local ? 36 : 32), s.Setting(18), s.shownTimeField);
  EmitLocal(StatusRowBytes(24, 1, rows[0], s.StatusAttribute()));
  EmitLocal(StatusRowBytes(25, 1, rows[1], s.StatusAttribute()));
}

std::string DoorKit::ScrollRegion() const {
  return "\x1b[1;" + IntText(state_->Setting(6)) + "r";
}

void DoorKit::ShowOnStatusRow(int row, const std::string& text) {
  if (state_->StatusShown()) EmitLocal(StatusRowBytes(row, 1, text, state_->StatusAttribute()));
}

// ---- session clock and supervision -----------------------------------------

int64_t DoorKit::SecondsLeft() const {
  const State& s = *state_;
  int64_t left = s.grantedTicks - (s.clock.Ticks() - s.startTicks);
  return static_cast<int64_t>(RoundHalfEven(static_cast<double>(left) * 10.0 / 182.0));
}

int32_t DoorKit::MinutesLeftNow() const {
  int64_t seconds = SecondsLeft();
  int64_t minutes = (seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60)) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(minutes, INT32_MIN, INT32_MAX));
}

void DoorKit::CheckTime() {
  State& s = *state_;
  if (!s.setUp || s.ended || s.Setting(9) != 1) return;
  if (s.StatusShown()) {
    std::string field = TimeField();
    if (field != s.shownTimeField) {
      s.shownTimeField = field;
      EmitLocal(
          StatusRowBytes(25, kTimeFieldColumn, Fit(field, kTimeFieldWidth), s.StatusAttribute()));
    }
  }
  int64_t seconds = SecondsLeft();
  if (!s.timeWarned && s.Setting(13) > 0 && seconds < s.Setting(13)) {
    s.timeWarned = true;
    Emit(std::string("\a\r\n") + s.Message(29) + "\r\n");
  }
  if (seconds < -1) {
    ShowOnStatusRow(24, s.Message(18));
    Emit("\a" + s.Message(19));
    HangUp();
    DoorExit(SessionEnd::kTime);
  }
}

void DoorKit::PollChecks(Poll poll) {
  State& s = *state_;
  if (!s.setUp || s.ended) return;
  // The line is looked at only where the program expects the caller: a key
  // wait or a file display. A tick wait or a child program never ends the
  // session for a caller who has gone, so a launcher still settles the visit.
  if (poll != Poll::kTimeOnly) {
    if (HangupSignalled()) CarrierLoss();
    if (s.Setting(7) == 1 && !s.local && s.line && s.line->CarrierLost()) CarrierLoss();
  }
  CheckTime();
  if (poll != Poll::kKeyWait) return;
  int64_t idleMs = s.clock.MonotonicMs() - s.idleSinceMs;
  int64_t limitMs = static_cast<int64_t>(s.Setting(3)) * 1000;
  if (!s.idleWarned && idleMs > limitMs - 30000) {
    s.idleWarned = true;
    Emit("\a" + s.Message(7) + "\r\n");
  }
  if (idleMs > limitMs) {
    Emit(s.Message(8) + "\r\n");
    Flush();
    s.clock.Sleep(TicksToMs(54));
    HangUp();
    DoorExit(SessionEnd::kIdle);
  }
}

void DoorKit::CarrierLoss() {
  State& s = *state_;
  ShowOnStatusRow(25, CenteredStatusRow(s.Message(15)));
  // The pause lets the sysop read the message; without a local screen
  // there is nobody to read it, and the node is freed at once.
  if (s.StatusShown()) {
    Flush();
    s.clock.Sleep(TicksToMs(s.Setting(4)));
  }
  EndSession(SessionEnd::kCarrier);
}

void DoorKit::HangUp() {
  State& s = *state_;
  ShowOnStatusRow(25, CenteredStatusRow(s.Message(14)));
  Flush();
  if (!s.local && s.line && s.line->HasDtr()) {
    s.line->SetDtr(false);
    s.clock.Sleep(TicksToMs(s.Setting(1)));
    s.line->SetDtr(true);
  }
}

void DoorKit::EndSession(SessionEnd end) {
  state_->ended = true;
  Flush();
  Restore();
  throw DoorSessionEnd{end};
}

void DoorKit::Restore() {
  State& s = *state_;
  if (s.restored) return;
  s.restored = true;
  Flush();
  if (s.local && s.console && s.setUp) {
    // Full-screen scrolling back; the cursor goes below the text unless
    // DoorExit has just cleared the screen.
    s.console->Write(s.ended ? "\x1b[r\x1b[0m" : "\x1b[r\x1b[0m\x1b[25;1H\r\n");
  }
  if (s.line) s.line->Suspend();
  if (s.console) s.console->Suspend();
}

// ---- input -----------------------------------------------------------------

int DoorKit::WaitByte(int64_t deadlineMs) {
  State& s = *state_;
  for (;;) {
    PollChecks(Poll::kKeyWait);
    Flush();
    CallerLine* input = s.Input();
    int64_t now = s.clock.MonotonicMs();
    int64_t timeout = kMaxPollMs;
    if (deadlineMs >= 0) {
      if (deadlineMs <= now) return kTimeoutKey;
      timeout = std::min(timeout, deadlineMs - now);
    }
    if (input == nullptr) {
      s.clock.Sleep(timeout);
      continue;
    }
    if (input->WaitInput(static_cast<int>(timeout))) {
      int c = input->ReadByte();
      if (c == CallerLine::kEndOfInput) CarrierLoss();
      if (c != CallerLine::kNoByte) return c;
    }
  }
}

int DoorKit::NextByte(int64_t deadlineMs) {
  State& s = *state_;
  if (s.pushedBack >= 0) {
    int c = s.pushedBack;
    s.pushedBack = -1;
    return c;
  }
  return WaitByte(deadlineMs);
}

void DoorKit::SysopKey(char letter) {
  State& s = *state_;
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'r':
    case 'x':
      if (s.Setting(12) == 1) DoorExit(SessionEnd::kSysop);
      break;
    case 'h':
      HangUp();
      DoorExit(SessionEnd::kSysop);
    case 'j':
      DosShell();
      break;
    case 'c':
      // The chat stays closed while setting 16 is set; these programs set it for good.
      s.idleSinceMs = s.clock.MonotonicMs();
      s.idleWarned = false;
      break;
    case '-':
    case '=':
      if (s.Setting(14) == 1 && s.Setting(9) == 1) {
        s.idleSinceMs = s.clock.MonotonicMs();
        s.idleWarned = false;
        s.grantedTicks += letter == '-' ? -60 : 60;
        CheckTime();
      }
      break;
    default:
      break;  // other Alt keys are dropped
  }
}

std::string DoorKit::ReadKey() {
  State& s = *state_;
  s.idleSinceMs = s.clock.MonotonicMs();
  s.idleWarned = false;
  for (;;) {
    int c = NextByte(-1);
    if ((c == kLf || c == 0) && s.lastWasCr) {
      s.lastWasCr = false;
      continue;  // the LF or NUL a telnet client sends after CR
    }
    s.lastWasCr = c == kCr;
    if (c == kLf) return "\r";
    if (c != 27 || !s.local) return std::string(1, static_cast<char>(c));

    int64_t gap = s.clock.MonotonicMs() + kEscapeGapMs;
    int next = NextByte(gap);
    if (next == kTimeoutKey) return "\x1b";
    if (next == '[' || next == 'O') {
      std::string sequence;
      for (;;) {
        int b = NextByte(s.clock.MonotonicMs() + kEscapeGapMs);
        if (b == kTimeoutKey) break;
        sequence += static_cast<char>(b);
        if ((b >= 'A' && b <= 'Z') || b == '~' || sequence.size() > 8) break;
      }
      if (int scan = ScanCode(sequence)) return std::string{'\0', static_cast<char>(scan)};
      continue;  // Alt-O, or a sequence the kit does not know: dropped whole
    }
    if (std::isalpha(next) || next == '-' || next == '=') {
      SysopKey(static_cast<char>(next));
      continue;
    }
    s.pushedBack = next;
    return "\x1b";
  }
}

// ---- the operations ----------------------------------------------------------

void DoorKit::DoorSetup(const DoorMessages& messages, const DoorSettings& settings,
                        int /*portMode*/, int /*flowControl*/, int /*interruptLine*/) {
  State& s = *state_;
  s.messages = messages;
  s.settings = settings;
  s.mode = TerminalModeOf(s.Message(34));
  s.local = TextValue(s.Message(33)) < 1;
  if (s.local) {
    s.console = s.given ? std::move(s.given) : OpenStreamLine(STDIN_FILENO, STDOUT_FILENO);
    s.line = std::make_unique<NoLine>();  // no port is opened in local mode
  } else {
    s.line = s.given ? std::move(s.given) : OpenStreamLine(STDIN_FILENO, STDOUT_FILENO);
  }
  InstallSessionSignals();
  s.translator = LocalScreenTranslator(s.Setting(19) == 1);
  s.tracker = CursorTracker(std::clamp<int>(s.Setting(6), 1, 25), s.mode == TerminalMode::kAvatar);
  int64_t minutes = RoundToInt32(TextValue(s.Message(35)));
  s.startTicks = s.clock.Ticks();
  s.grantedTicks = minutes * 1092 - 18;
  s.setUp = true;
  if (s.local) {
    EmitLocal("\x1b[0m\x1b[2J");
    if (s.StatusShown()) EmitLocal(ScrollRegion());
    EmitLocal("\x1b[H");
    DrawStatusLine();
  }
  CheckTime();
}

void DoorKit::DoorSetOption(int slot, int value) {
  if (slot < 1 || slot > 20) return;
  state_->settings[static_cast<size_t>(slot - 1)] = static_cast<int16_t>(value);
}

void DoorKit::DoorSetText(int slot, const std::string& text) {
  if (slot < 1 || slot > 37) return;
  state_->messages[static_cast<size_t>(slot - 1)] = text;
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
  Emit(LocateBytes(state_->mode, state_->tracker.cursor(), row, column));
}

void DoorKit::DoorColor(int foreground, int background) {
  Emit(ColorBytes(state_->mode, state_->color, foreground, background));
}

void DoorKit::DoorClearScreen() {
  State& s = *state_;
  Emit(ClearScreenBytes(s.mode));
  if (s.mode == TerminalMode::kAnsi) s.color = Attribute{};
  s.tracker.Home();
}

std::string DoorKit::DoorCenter(std::string_view text) {
  return CenterPrefix(state_->mode, state_->tracker.cursor().row, text.size()) + std::string(text);
}

std::string DoorKit::DoorGetKey() {
  return ReadKey();
}

void DoorKit::DoorInputLine(std::string_view prompt, std::string& result, int foreground,
                            int background, int maxLength) {
  State& s = *state_;
  DoorPrint(prompt);
  Attribute before = s.color;
  bool upper = maxLength < 0;
  size_t length = static_cast<size_t>(std::abs(maxLength));
  DoorColor(foreground, background);
  Emit(std::string(length, ' '));
  // The cursor goes back to the start of the field in every terminal mode,
  // as the casino's own texts carry ANSI sequences in every mode too.
  if (length > 0) Emit("\x1b[" + IntText(length) + "D");
  result.clear();
  for (;;) {
    std::string key = ReadKey();
    if (key.size() != 1) continue;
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
      if (upper) c = Upper(c);
      result += c;
      Emit(std::string(1, c));
    }
  }
  DoorColor(before.foreground, before.background);
  DoorPrint("\r\n");
}

std::string DoorKit::DoorPromptKey(std::string_view prompt, std::string_view allowedKeys,
                                   int /*mode*/) {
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

void DoorKit::DoorShowFile(const std::string& fileName, int pauseOnly) {
  State& s = *state_;
  std::string contents;
  try {
    contents = ReadWholeFile(fileName);
  } catch (const FileError& error) {
    if (error.errnum() != ENOENT && error.errnum() != ENOTDIR) throw;
    DoorPrint(s.Message(16));
    DoorWaitTicks(s.Setting(5));
    return;
  }

  DoorPrint(s.Message(pauseOnly ? 11 : 10));
  char pauseKey = Upper(s.Message(12).empty() ? 'P' : s.Message(12)[0]);
  char stopKey = Upper(s.Message(13).empty() ? 'S' : s.Message(13)[0]);
  for (size_t at = 0; at < contents.size(); at += kShowChunk) {
    Emit(std::string_view(contents).substr(at, kShowChunk));
    PollChecks(Poll::kLine);
    Flush();
    // One key at a time, and only while none is held back: a key other than
    // pause or stop is typed ahead, and it stays for the next key wait.
    CallerLine* input = s.Input();
    while (s.pushedBack < 0 && input && input->WaitInput(0)) {
      int c = input->ReadByte();
      if (c == CallerLine::kEndOfInput) CarrierLoss();
      if (c == CallerLine::kNoByte) break;
      char key = Upper(static_cast<char>(c));
      if (key == pauseKey) {
        s.idleSinceMs = s.clock.MonotonicMs();
        s.idleWarned = false;
        WaitByte(s.clock.MonotonicMs() + static_cast<int64_t>(s.Setting(2)) * 1000);
      } else if (key == stopKey && !pauseOnly) {
        return;
      } else {
        s.pushedBack = c;
      }
    }
  }
  CheckTime();
}

int32_t DoorKit::DoorMinutesLeft() {
  CheckTime();
  return MinutesLeftNow();
}

void DoorKit::DoorExit() {
  DoorExit(SessionEnd::kLeft);
}

void DoorKit::DoorExit(SessionEnd end) {
  State& s = *state_;
  if (s.ended) throw DoorSessionEnd{end};
  if (s.mode != TerminalMode::kPlain) Emit("\x1b[0m");
  s.color = Attribute{};
  if (s.local) {
    EmitLocal("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  } else {
    ShowOnStatusRow(25, CenteredStatusRow(s.Message(17)));
  }
  EndSession(end);
}

void DoorKit::DoorWaitTicks(int ticks) {
  State& s = *state_;
  int64_t deadline = s.clock.MonotonicMs() + TicksToMs(ticks);
  for (;;) {
    PollChecks(Poll::kTimeOnly);
    Flush();
    int64_t now = s.clock.MonotonicMs();
    if (now >= deadline) return;
    // No input is read here: keys typed now belong to the next key wait.
    s.clock.Sleep(std::min<int64_t>(kMaxPollMs, deadline - now));
  }
}

int DoorKit::DoorRunCommand(std::string_view commandLine, const CommandOptions& options) {
  State& s = *state_;
  Flush();
  if (s.line) s.line->Suspend();
  if (s.console) s.console->Suspend();
  int status = RunCommand(commandLine, options);
  if (s.line) s.line->Resume();
  if (s.console) s.console->Resume();
  // A door run as the child has drawn its own status line and reset the
  // scroll region on leaving; the local screen gets ours back.
  if (s.StatusShown()) {
    EmitLocal(ScrollRegion());
    DrawStatusLine();
  }
  return status;
}

void DoorKit::DosShell() {
  State& s = *state_;
  Emit("\r\n" + s.Message(26) + "\r\n");
  EmitLocal("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  EmitLocal(LocalScreenTranslator().Translate("\r\n" + s.Message(27)));
  EmitLocal("\x1b[" + IntText(s.Setting(11)) + ";1H");
  Flush();
  if (s.console) s.console->Suspend();
  RunCommand("/bin/sh");
  if (s.console) s.console->Resume();
  s.settings[14] = 1;
  if (s.StatusShown()) EmitLocal(ScrollRegion());
  DrawStatusLine();
  EmitLocal("\x1b[1;1H");
  s.tracker.Home();
  s.idleSinceMs = s.clock.MonotonicMs();
  s.idleWarned = false;
  DoorPrintLine("\r\n" + s.Message(28) + "\r\n");
}

int DoorNetworkQuery() {
  return 0;
}

int DoorMultitasker() {
  return 0;
}
