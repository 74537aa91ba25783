#include "tests/casino/game_visit.h"

#include "door/door_setup.h"
#include "platform/number_text.h"

GameVisit::GameVisit(uint64_t seed, const std::string& minutesLeft, LineOptions options) {
  auto scripted = std::make_unique<ScriptedLine>(clock_);
  line_ = scripted.get();
  kit_ = std::make_unique<DoorKit>(clock_, std::move(scripted), options);
  DoorCall call;
  call.callerName = "bob smith";
  call.baudText = "38400";
  call.comPort = "1";
  call.graphicsMode = "1";
  call.minutesLeft = minutesLeft;
  call.gameAlias = "Bob";
  SetUpDoorKit(*kit_, call, " Ember Wyvern Casino  V1.6");
  kit_->DoorWait(Ticks(0));
  line_->ClearOutput();
  visit_ = std::make_unique<CasinoVisit>(*kit_, clock_, call, seed);
  visit_->displayName = "Bob";
  visit_->lastChargeTime = clock_.TimeOfDay();
  visit_->playerFile = std::make_unique<CasinoPlayerFile>(dir_ / "CASINO.PLY");
  visit_->player.recordNumber = 1;
  // No daily limit, so no play minutes are charged unless a test sets some.
  visit_->player.playMinutesLeft = 1000;
}

std::string GameVisit::Run(const std::string& keys, const std::function<void(CasinoVisit&)>& body,
                           AfterKeys after) {
  line_->ClearOutput();
  line_->Type(keys);
  if (after == AfterKeys::kHangUp) line_->HangUpAtEnd();
  ended_ = false;
  try {
    body(*visit_);
    kit_->DoorWait(Ticks(0));
  } catch (const DoorSessionEnd& end) {
    ended_ = true;
    endedBy_ = end.end;
  }
  return line_->output();
}

CasinoPlayer GameVisit::SavedRecord() const {
  // Read afresh: leaving the casino closes the visit's own handle.
  return CasinoPlayerFile(dir_ / "CASINO.PLY").Read(visit_->player.recordNumber);
}

std::string At(int row, int column) {
  return "\x1b[" + IntText(row) + ";" + IntText(column) + "H";
}
