#include "kit/door_kit.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdlib>

#include "kit/mode_form.h"
#include "kit/render.h"
#include "kit/session_signals.h"
#include "platform/command.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "terminal/charset_probe.h"
#include "terminal/cp437.h"
#include "terminal/keys.h"
#include "terminal/telnet.h"

namespace {

constexpr int kLocalEscapeGapMs = 50;      // ESC and its letter come this close on a keyboard
constexpr int kRemoteEscapeGapMs = 250;    // a key's sequence comes whole over a network
constexpr size_t kFlushAt = 16384;         // a long send goes out in pieces of this size
constexpr int64_t kEndingGiveUpMs = 1000;  // the last output of a session waits no longer
constexpr int64_t kCarrierPollMs = 1000;   // a serial line's DCD is looked at this often
constexpr int64_t kNever = INT64_MAX;
constexpr int kTimeFieldColumn = 72;
constexpr int kTimeFieldWidth = 9;
constexpr char kCr = '\r';

std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

// What goes to the caller's line (remote mode) or the local screen (local
// mode): the caller's terminal mode, colours and cursor as the kit believes
// them, and the bytes not yet written.
struct DoorKit::Output {
  TerminalMode mode = TerminalMode::kAnsi;
  Attribute color;
  ModeForm form;  // the bytes in the mode's form, and where the cursor stands
  // The local screen, and a UTF-8 caller, see code page 437 as UTF-8.
  std::optional<Utf8Screen> utf8;
  std::string pending;
  size_t sent = 0;  // bytes of `pending` already written
  bool flushing = false;
  bool holdBack = false;  // a file display writes its own pieces
  size_t fileEnd = 0;     // where the file being displayed ends in `pending`
  // Since when the line has taken nothing (-1: it takes what it is given),
  // shared by every wait for the line, nested ones included.
  int64_t stalledSinceMs = -1;
};

// The session clock, the time limit, inactivity and the carrier.
struct DoorKit::Supervision {
  int64_t startTicks = 0;
  int64_t grantedTicks = 0;
  bool timeWarned = false;
  int64_t idleSinceMs = 0;
  bool idleWarned = false;
  bool inputEnded = false;  // the line (or console) has ended; acted on at a key wait
  bool checking = false;    // PollChecks is running (its own output waits check nothing)
};

// The local screen's status line (rows 24 and 25): what its time field shows.
struct DoorKit::StatusLine {
  std::string shownTimeField;
};

// Keys from the caller's line or the local keyboard.
struct DoorKit::Input {
  KeyDecoder keys;
  int escapeGapMs = kRemoteEscapeGapMs;
  int64_t lastByteMs = 0;
};

struct DoorKit::State {
  State(Clock& c, std::unique_ptr<CallerLine> l, std::optional<LineOptions> o)
      : clock(c), given(std::move(l)) {
    options = o ? *o : given ? LineOptions{} : LineOptionsFromEnvironment();
  }

  Clock& clock;
  std::unique_ptr<CallerLine> given;
  LineOptions options;
  // The caller's line (none in local mode) and the local console (none in
  // remote mode); input and output go through the one that is open.
  std::unique_ptr<CallerLine> line;
  std::unique_ptr<CallerLine> console;
  std::unique_ptr<TelnetCodec> telnet;  // a raw telnet connection's protocol
  bool setUp = false;
  bool restored = false;
  bool ended = false;
  bool local = true;

  DoorMessages messages;
  DoorSettings settings{};
  Output out;
  Supervision watch;
  StatusLine status;
  Input in;
};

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

// ---- output ----------------------------------------------------------------

void DoorKit::Emit(std::string_view bytes) {
  SendFormed(state_->out.form.Translate(bytes));
}

void DoorKit::SendFormed(std::string_view bytes) {
  State& s = *state_;
  Output& o = s.out;
  if (Target() == nullptr) return;
  if (s.local) {
    o.pending += o.utf8->Translate(bytes);
    if (o.utf8->TakeCleared()) DrawStatusLine();
  } else {
    std::string utf8;
    if (o.utf8) bytes = utf8 = o.utf8->Translate(bytes);
    if (s.telnet)
      s.telnet->Send(bytes);
    else
      o.pending.append(bytes);
  }
  // A long send goes out as it grows; it never ends the session from a print.
  if (!o.flushing && !o.holdBack && o.pending.size() - o.sent >= kFlushAt)
    Flush(FlushMode::kBounded);
}

void DoorKit::EmitLocal(std::string_view ansiBytes) {
  if (state_->local && state_->console) state_->out.pending.append(ansiBytes);
}

void DoorKit::Flush(FlushMode mode) {
  State& s = *state_;
  Output& o = s.out;
  CallerLine* target = Target();
  bool outer = !o.flushing;
  o.flushing = true;
  struct Done {
    Output& o;
    bool outer;
    ~Done() {
      if (!outer) return;
      o.flushing = false;
      if (o.sent >= o.pending.size()) {
        o.pending.clear();
        o.sent = 0;
      }
    }
  } done{o, outer};
  if (target == nullptr) {
    o.sent = o.pending.size();
    return;
  }
  int64_t stuckLimitMs = mode == FlushMode::kEnding
                             ? kEndingGiveUpMs
                             : static_cast<int64_t>(Setting(DoorSetting::kIdleSeconds)) * 1000;
  Wait wait = mode == FlushMode::kSupervised ? Wait::kFileDisplay
              : mode == FlushMode::kBounded  ? Wait::kTicks
                                             : Wait::kEnding;
  while (o.sent < o.pending.size()) {
    long n = target->WriteSome(std::string_view(o.pending).substr(o.sent));
    if (n == CallerLine::kLineGone) {
      o.sent = o.pending.size();  // nobody reads it; the next poll sees the carrier gone
      return;
    }
    if (n > 0) {
      o.sent += static_cast<size_t>(n);
      o.stalledSinceMs = -1;
      continue;
    }
    // The line takes nothing now: wait until it does, supervised.
    if (o.stalledSinceMs < 0) o.stalledSinceMs = s.clock.MonotonicMs();
    bool givesUp = mode != FlushMode::kSupervised && HangupSignalled();
    if (givesUp || s.clock.MonotonicMs() - o.stalledSinceMs > stuckLimitMs) {
      if (mode == FlushMode::kSupervised) CarrierLoss();
      o.sent = o.pending.size();
      return;
    }
    Await(o.stalledSinceMs + stuckLimitMs + 1, wait, true);
  }
}

std::string DoorKit::TimeField() const {
  if (Setting(DoorSetting::kClockRuns) != 1) return Message(DoorMessage::kClockPaused);
  return SignedText(MinutesLeftNow()) + Message(DoorMessage::kMinutesSuffix);
}

void DoorKit::DrawStatusLine() {
  State& s = *state_;
  if (!StatusShown()) return;
  s.status.shownTimeField = TimeField();
  std::array<std::string, 2> rows =
      StatusRows(Message(DoorMessage::kStatusBanner), Message(DoorMessage::kCallerName),
                 Message(s.local ? DoorMessage::kLocalMode : DoorMessage::kBaudText),
                 Setting(DoorSetting::kSpeedColumn), s.status.shownTimeField);
  EmitLocal(StatusRowBytes(24, 1, rows[0], Setting(DoorSetting::kStatusColour)));
  EmitLocal(StatusRowBytes(25, 1, rows[1], Setting(DoorSetting::kStatusColour)));
}

std::string DoorKit::ScrollRegion() const {
  return "\x1b[1;" + IntText(Setting(DoorSetting::kTextRows)) + "r";
}

void DoorKit::ShowOnStatusRow(int row, const std::string& text) {
  if (StatusShown()) EmitLocal(StatusRowBytes(row, 1, text, Setting(DoorSetting::kStatusColour)));
}

// ---- session clock and supervision -----------------------------------------

int64_t DoorKit::SecondsLeftAt(int64_t ms) const {
  const Supervision& w = state_->watch;
  int64_t left = w.grantedTicks - (MsToTicks(ms) - w.startTicks);
  return static_cast<int64_t>(RoundHalfEven(static_cast<double>(left) * 10.0 / 182.0));
}

int32_t DoorKit::MinutesLeftAt(int64_t ms) const {
  int64_t seconds = SecondsLeftAt(ms);
  int64_t minutes = (seconds >= 0 ? seconds / 60 : -((-seconds + 59) / 60)) + 1;
  return static_cast<int32_t>(std::clamp<int64_t>(minutes, INT32_MIN, INT32_MAX));
}

int32_t DoorKit::MinutesLeftNow() const {
  return MinutesLeftAt(state_->clock.MonotonicMs());
}

// True when the clock calls for something by `ms`: the time limit, the
// warning, or (with a status line to show it) a new minute in the time field.
bool DoorKit::TimeEventAt(int64_t ms) const {
  const Supervision& w = state_->watch;
  int64_t seconds = SecondsLeftAt(ms);
  if (seconds < -1) return true;
  int warning = Setting(DoorSetting::kWarningSeconds);
  if (!w.timeWarned && warning > 0 && seconds < warning) return true;
  return StatusShown() && MinutesLeftAt(ms) != MinutesLeftNow();
}

// The first moment the clock calls for something. Every test above only
// becomes true as time passes, so the moment is found by doubling the step
// and then halving it: exact, and a few dozen sums.
int64_t DoorKit::NextTimeEventMs() const {
  int64_t now = state_->clock.MonotonicMs();
  if (TimeEventAt(now)) return now;
  int64_t step = 1000;
  while (!TimeEventAt(now + step)) {
    if (step > kNever / 4) return kNever;
    step *= 2;
  }
  int64_t low = now, high = now + step;  // false at low, true at high
  while (high - low > 1) {
    int64_t middle = low + (high - low) / 2;
    (TimeEventAt(middle) ? high : low) = middle;
  }
  return high;
}

int64_t DoorKit::NextSupervisionMs(Wait wait) const {
  const State& s = *state_;
  if (!s.setUp || s.ended || wait == Wait::kEnding) return kNever;
  int64_t next = kNever;
  if (Setting(DoorSetting::kClockRuns) == 1) next = NextTimeEventMs();
  if (wait == Wait::kKeyWait) {
    int64_t limitMs = static_cast<int64_t>(Setting(DoorSetting::kIdleSeconds)) * 1000;
    if (!s.watch.idleWarned) next = std::min(next, s.watch.idleSinceMs + limitMs - 30000 + 1);
    next = std::min(next, s.watch.idleSinceMs + limitMs + 1);
  }
  if (wait != Wait::kTicks && !s.local && s.line && s.line->PollsCarrier())
    next = std::min(next, s.clock.MonotonicMs() + kCarrierPollMs);
  return next;
}

void DoorKit::CheckTime() {
  State& s = *state_;
  if (!s.setUp || s.ended || Setting(DoorSetting::kClockRuns) != 1) return;
  if (StatusShown()) {
    std::string field = TimeField();
    if (field != s.status.shownTimeField) {
      s.status.shownTimeField = field;
      EmitLocal(StatusRowBytes(25, kTimeFieldColumn, Fit(field, kTimeFieldWidth),
                               Setting(DoorSetting::kStatusColour)));
    }
  }
  int64_t seconds = SecondsLeftAt(s.clock.MonotonicMs());
  int warning = Setting(DoorSetting::kWarningSeconds);
  if (!s.watch.timeWarned && warning > 0 && seconds < warning) {
    s.watch.timeWarned = true;
    Emit("\a\r\n" + Message(DoorMessage::kTimeWarning) + "\r\n");
  }
  if (seconds < -1) {
    ShowOnStatusRow(24, Message(DoorMessage::kTimeExceededStatus));
    Emit("\a" + Message(DoorMessage::kTimeExceeded));
    HangUp();
    DoorExit(SessionEnd::kTime);
  }
}

void DoorKit::PollChecks(Wait wait) {
  State& s = *state_;
  if (!s.setUp || s.ended || s.watch.checking || wait == Wait::kEnding) return;
  s.watch.checking = true;
  struct Done {
    bool& flag;
    ~Done() { flag = false; }
  } done{s.watch.checking};
  // The line is looked at only where the program expects the caller: a key
  // wait or a file display. A tick wait or a child program never ends the
  // session for a caller who has gone, so a launcher still settles the visit.
  if (wait != Wait::kTicks) {
    if (HangupSignalled() || s.watch.inputEnded) CarrierLoss();
    if (Setting(DoorSetting::kWatchCarrier) == 1 && !s.local && s.line && s.line->CarrierLost())
      CarrierLoss();
  }
  CheckTime();
  if (wait != Wait::kKeyWait) return;
  int64_t idleMs = s.clock.MonotonicMs() - s.watch.idleSinceMs;
  int64_t limitMs = static_cast<int64_t>(Setting(DoorSetting::kIdleSeconds)) * 1000;
  if (!s.watch.idleWarned && idleMs > limitMs - 30000) {
    s.watch.idleWarned = true;
    Emit("\a" + Message(DoorMessage::kIdleWarning) + "\r\n");
  }
  if (idleMs > limitMs) {
    Emit(Message(DoorMessage::kIdleHangUp) + "\r\n");
    Flush(FlushMode::kEnding);
    s.clock.Sleep(TicksToMs(54));
    HangUp();
    DoorExit(SessionEnd::kIdle);
  }
}

void DoorKit::CarrierLoss() {
  State& s = *state_;
  ShowOnStatusRow(25, CenteredStatusRow(Message(DoorMessage::kNoCarrier)));
  // The pause lets the sysop read the message; without a local screen
  // there is nobody to read it, and the node is freed at once.
  if (StatusShown()) {
    Flush(FlushMode::kEnding);
    s.clock.Sleep(TicksToMs(Setting(DoorSetting::kCarrierLossTicks)));
  }
  EndSession(SessionEnd::kCarrier);
}

void DoorKit::HangUp() {
  State& s = *state_;
  ShowOnStatusRow(25, CenteredStatusRow(Message(DoorMessage::kHangingUp)));
  // The session ends right after: a line that takes nothing is not waited for.
  Flush(FlushMode::kEnding);
  if (!s.local && s.line && s.line->HasDtr()) {
    s.line->SetDtr(false);
    s.clock.Sleep(TicksToMs(Setting(DoorSetting::kHangUpTicks)));
    s.line->SetDtr(true);
  }
}

void DoorKit::EndSession(SessionEnd end) {
  state_->ended = true;
  // A session that ends during a file display shows none of the rest.
  if (state_->out.holdBack) DropFileRest(state_->out.fileEnd);
  Restore();
  throw DoorSessionEnd{end};
}

void DoorKit::Restore() {
  State& s = *state_;
  if (s.restored) return;
  s.restored = true;
  if (s.local && s.console && s.setUp) {
    // Full-screen scrolling back; the cursor goes below the text unless
    // DoorExit has just cleared the screen.
    EmitLocal(s.ended ? "\x1b[r\x1b[0m" : "\x1b[r\x1b[0m\x1b[25;1H\r\n");
  }
  SendFormed(s.out.form.Finish());
  Flush(FlushMode::kEnding);
  if (s.line) s.line->Suspend();
  if (s.console) s.console->Suspend();
}

void DoorKit::RestartIdleWait() {
  state_->watch.idleSinceMs = state_->clock.MonotonicMs();
  state_->watch.idleWarned = false;
}

// ---- input -----------------------------------------------------------------

bool DoorKit::ReadsInput(Wait wait) const {
  const State& s = *state_;
  if (s.watch.inputEnded) return false;
  switch (wait) {
    case Wait::kKeyWait:
      return true;
    case Wait::kFileDisplay:
      // The local keyboard always, for the sysop's keys; the caller's line
      // only until a key is held for the next key wait, so that the rest of
      // what the caller types stays in the stream.
      return s.local || !s.in.keys.HasKey();
    case Wait::kTicks:
      return s.local;
    case Wait::kEnding:
      return false;
  }
  return false;
}

CallerLine::Ready DoorKit::Await(int64_t deadlineMs, Wait wait, bool wantOutput) {
  State& s = *state_;
  PollChecks(wait);
  // What the checks had to say goes out before the wait.
  if (!s.out.flushing && !s.out.holdBack && wait != Wait::kEnding)
    Flush(wait == Wait::kTicks ? FlushMode::kBounded : FlushMode::kSupervised);
  CallerLine* target = Target();
  if (target == nullptr) {
    int64_t until = std::min(deadlineMs, NextSupervisionMs(wait));
    if (until != kNever) s.clock.Sleep(until - s.clock.MonotonicMs());
    return {};
  }
  bool readInput = ReadsInput(wait);
  bool watchSignals = wait != Wait::kTicks && wait != Wait::kEnding;
  int64_t until = std::min(deadlineMs, NextSupervisionMs(wait));
  int64_t timeout = until == kNever ? kNever : std::max<int64_t>(until - s.clock.MonotonicMs(), 0);
  CallerLine::Ready ready = target->Wait(timeout, readInput, wantOutput, watchSignals);
  if (ready.input) ReadInputByte(wait);
  return ready;
}

void DoorKit::ReadInputByte(Wait wait) {
  State& s = *state_;
  CallerLine* input = Target();
  int c = input->ReadByte();
  if (c == CallerLine::kNoByte) return;
  if (c == CallerLine::kEndOfInput) {
    s.watch.inputEnded = true;
    if (wait == Wait::kKeyWait || wait == Wait::kFileDisplay) CarrierLoss();
    return;
  }
  unsigned char byte = static_cast<unsigned char>(c);
  if (s.telnet && !s.telnet->Receive(byte, byte)) return;
  s.in.keys.Feed(byte);
  s.in.lastByteMs = s.clock.MonotonicMs();
  if (s.local) TakeSysopKeys();
}

// The sysop's Alt keys act the moment they are read, wherever the kit
// waits, and never reach a prompt.
void DoorKit::TakeSysopKeys() {
  Key key;
  while (state_->in.keys.TakeFirst(Key::Kind::kAlt, key)) SysopKey(static_cast<char>(key.code));
}

bool DoorKit::AwaitKey(int64_t deadlineMs, Wait wait) {
  State& s = *state_;
  for (;;) {
    if (s.in.keys.HasKey()) return true;
    if (!s.out.holdBack) Flush(FlushMode::kSupervised);
    int64_t until = deadlineMs;
    if (s.in.keys.Waiting()) {
      int64_t gapEnd = s.in.lastByteMs + s.in.escapeGapMs;
      if (s.clock.MonotonicMs() >= gapEnd) {
        s.in.keys.Quiet();
        continue;
      }
      until = std::min(until, gapEnd);
    }
    if (s.clock.MonotonicMs() >= deadlineMs) return false;
    Await(until, wait, false);
  }
}

void DoorKit::SysopKey(char letter) {
  State& s = *state_;
  switch (std::tolower(static_cast<unsigned char>(letter))) {
    case 'r':
    case 'x':
      if (Setting(DoorSetting::kSysopExit) == 1) DoorExit(SessionEnd::kSysop);
      break;
    case 'h':
      HangUp();
      DoorExit(SessionEnd::kSysop);
    case 'j':
      DosShell();
      break;
    case 'c':
      // The chat stays closed while setting 16 is set; these programs set it for good.
      RestartIdleWait();
      break;
    case '-':
    case '=':
      if (Setting(DoorSetting::kSysopTimeKeys) == 1 && Setting(DoorSetting::kClockRuns) == 1) {
        RestartIdleWait();
        s.watch.grantedTicks += letter == '-' ? -60 : 60;
        CheckTime();
      }
      break;
    default:
      break;  // other Alt keys are dropped
  }
}

std::string DoorKit::ReadKey() {
  State& s = *state_;
  RestartIdleWait();
  for (;;) {
    AwaitKey(kNever, Wait::kKeyWait);
    Key key;
    s.in.keys.Take(key);
    switch (key.kind) {
      case Key::Kind::kChar:
        return std::string(1, static_cast<char>(key.code));
      case Key::Kind::kExtended:
        return std::string{'\0', static_cast<char>(key.code)};
      case Key::Kind::kEscape:
        return "\x1b";
      case Key::Kind::kAlt:  // taken as they come; none is left here
      case Key::Kind::kIgnored:
        break;
    }
  }
}

// ---- the operations ----------------------------------------------------------

void DoorKit::DoorSetup(const DoorMessages& messages, const DoorSettings& settings,
                        int /*portMode*/, int /*flowControl*/, int /*interruptLine*/) {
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
  // The door's texts are written for ANSI terminals; a form feed in them is
  // sent as the ANSI clear.
  s.out.form = ModeForm(s.out.mode, !s.local && s.out.mode == TerminalMode::kAnsi,
                        std::clamp<int>(Setting(DoorSetting::kTextRows), 1, 25));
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
  Emit(LocateBytes(state_->out.mode, state_->out.form.cursor(), row, column));
}

void DoorKit::DoorColor(int foreground, int background) {
  Emit(ColorBytes(state_->out.mode, state_->out.color, foreground, background));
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

void DoorKit::DoorInputLine(std::string_view prompt, std::string& result, int foreground,
                            int background, int maxLength) {
  Output& o = state_->out;
  DoorPrint(prompt);
  Attribute before = o.color;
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

void DoorKit::DropFileRest(size_t fileEnd) {
  Output& o = state_->out;
  if (o.sent < fileEnd) o.pending.erase(o.sent, fileEnd - o.sent);
  o.fileEnd = 0;
}

void DoorKit::DoorShowFile(const std::string& fileName, int pauseOnly) {
  State& s = *state_;
  Output& o = s.out;
  std::string contents;
  try {
    contents = ReadWholeFile(fileName);
  } catch (const FileError& error) {
    if (error.errnum() != ENOENT && error.errnum() != ENOTDIR) throw;
    DoorPrint(Message(DoorMessage::kFileNotFound));
    DoorWaitTicks(Setting(DoorSetting::kNotFoundTicks));
    return;
  }

  DoorPrint(Message(pauseOnly ? DoorMessage::kShowFilePauseOnlyHead : DoorMessage::kShowFileHead));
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
      if (c == stopKey && !pauseOnly) {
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
  if (s.out.mode != TerminalMode::kPlain) Emit("\x1b[0m");
  s.out.color = Attribute{};
  if (s.local) {
    EmitLocal("\x1b[r\x1b[0m\x1b[2J\x1b[H");
  } else {
    ShowOnStatusRow(25, CenteredStatusRow(Message(DoorMessage::kReturningToBbs)));
  }
  EndSession(end);
}

void DoorKit::DoorWaitTicks(int ticks) {
  State& s = *state_;
  int64_t deadline = s.clock.MonotonicMs() + TicksToMs(ticks);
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
