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
#include "tests/support/run_program.h"

class GameVisit {
 public:
  explicit GameVisit(uint64_t seed = 7);

  CasinoVisit& visit() { return *visit_; }
  CasinoPlayer& player() { return visit_->player; }
  ScriptedLine& line() { return *line_; }
  ManualClock& clock() { return clock_; }
  // Scripted keys the last Run left unread.
  size_t pendingKeys() const { return line_->pendingKeys(); }

  // Scripts the caller's keys, runs `body` until it returns or the kit ends
  // the session, and gives the bytes the caller received meanwhile.
  std::string Run(const std::string& keys, const std::function<void(CasinoVisit&)>& body);
  // True when the last Run ended through the kit (DoorExit or a kit end).
  bool ended() const { return ended_; }
  // The caller's record as CASINO.PLY holds it now.
  CasinoPlayer SavedRecord() const;

 private:
  TempDir dir_;
  ManualClock clock_;
  ScriptedLine* line_ = nullptr;
  std::unique_ptr<DoorKit> kit_;
  std::unique_ptr<CasinoVisit> visit_;
  bool ended_ = false;
};

// DoorLocate in ANSI mode.
std::string At(int row, int column);
