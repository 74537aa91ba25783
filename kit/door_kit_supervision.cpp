// The session clock, the time limit, inactivity, the carrier and the
// sysop's ways of ending a session.
#include "kit/door_kit_state.h"
#include "kit/session_signals.h"
#include "platform/number_text.h"

using namespace door_kit_detail;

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
