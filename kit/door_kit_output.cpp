// The kit's output: to the caller in the caller's mode, to the local
// screen, and out of the buffer; the local status line.
#include "kit/door_kit_state.h"
#include "kit/session_signals.h"
#include "platform/number_text.h"

using namespace door_kit_detail;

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
