// One casino visit on a scripted caller's line (remote ANSI mode) and a
// manual clock, with CASINO.PLY in a temporary directory: the fixture of the
// bank, table and lottery tests.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "casino/visit.h"
#include "kit/caller_line.h"
#include "kit/door_kit.h"
#include "platform/clock.h"
#include "terminal/line_options.h"
#include "tests/support/run_program.h"

// What the scripted line does after its last key.
enum class AfterKeys {
  kHangUp,  // the line ends: carrier loss
  kSilence  // nothing more comes: the clock runs on to the kit's timers
};

class GameVisit {
 public:
  // `minutesLeft` is the caller's BBS session as the drop file gives it;
  // `options` how the caller's line is spoken (plain CP437 by default).
  explicit GameVisit(uint64_t seed = 7, const std::string& minutesLeft = "60",
                     LineOptions options = {});

  CasinoVisit& visit() { return *visit_; }
  CasinoPlayer& player() { return visit_->player; }
  ScriptedLine& line() { return *line_; }
  ManualClock& clock() { return clock_; }
  // Scripted keys the last Run left unread.
  size_t pendingKeys() const { return line_->pendingKeys(); }

  // Scripts the caller's keys, runs `body` until it returns or the kit ends
  // the session, and gives the bytes the caller received meanwhile.
  std::string Run(const std::string& keys, const std::function<void(CasinoVisit&)>& body,
                  AfterKeys after = AfterKeys::kHangUp);
  // True when the last Run ended through the kit (DoorExit or a kit end),
  // and how it ended.
  bool ended() const { return ended_; }
  SessionEnd endedBy() const { return endedBy_; }
  // The caller's record as CASINO.PLY holds it now.
  CasinoPlayer SavedRecord() const;

 private:
  TempDir dir_;
  ManualClock clock_;
  ScriptedLine* line_ = nullptr;
  std::unique_ptr<DoorKit> kit_;
  std::unique_ptr<CasinoVisit> visit_;
  bool ended_ = false;
  SessionEnd endedBy_ = SessionEnd::kLeft;
};

// DoorLocate in ANSI mode.
std::string At(int row, int column);
