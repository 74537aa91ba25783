// The kit's input: supervised waits on the line, the caller's and the
// sysop's keys.
#include <cctype>

#include "kit/door_kit_state.h"
#include "kit/session_signals.h"

using namespace door_kit_detail;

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
