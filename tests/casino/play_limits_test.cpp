// The limit operations on a scripted kit: the caller's keys arrive on a
// manual clock, so minutes pass without sleeping.
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <memory>
#include <string>

#include "casino/limits.h"
#include "casino/session.h"
#include "casino/visit.h"
#include "door/door_setup.h"
#include "kit/caller_line.h"
#include "kit/door_kit.h"
#include "tests/support/run_program.h"

namespace {

// Runs the play-time and winnings rules on a visit built in memory, with no program started and no
// real waiting. SetUp wires one manual clock into the scripted line, the kit and the visit, so a
// test sets the time and queues keys before it calls an operation. Results are then read from
// three places: the visit's own fields, the text the line collected, and the player record as it
// stands on disk.
class ScriptedVisit : public ::testing::Test {
 protected:
  void SetUp() override {
    auto scripted = std::make_unique<ScriptedLine>(clock);
    // The kit takes ownership of the line below, so this plain pointer is taken first and stays
    // valid only as long as the kit lives.
    line = scripted.get();
    kit = std::make_unique<DoorKit>(clock, std::move(scripted));
    DoorCall call;
    call.callerName = "Bob Tester";
    call.comPort = "1";
    call.graphicsMode = "1";
    call.minutesLeft = "60";
    call.gameAlias = "Bob";
    SetUpDoorKit(*kit, call, " Ember Wyvern Casino  V1.6");
    visit = std::make_unique<CasinoVisit>(*kit, clock, call, 7);
    visit->playerFile = std::make_unique<CasinoPlayerFile>(dir / "CASINO.PLY");
    // Saved() reads record 3, so the two numbers must stay equal.
    visit->player.recordNumber = 3;
    visit->displayName = "Bob";
    visit->options.dailyMinutes = 10;
    visit->maxBet = 2700;
    visit->maxWinnings = 1000;
    // Drops whatever the set-up printed, so a test can expect an exactly empty output.
    line->ClearOutput();
  }

  // Opens the file afresh, so it shows what was really written rather than what visit->player
  // holds in memory.
  CasinoPlayer Saved() const { return CasinoPlayerFile(dir / "CASINO.PLY").Read(3); }
  bool AnythingSaved() const { return !ReadFileBytes(dir / "CASINO.PLY").empty(); }

  // Members are destroyed in reverse order: the visit goes before the directory its file lies in,
  // and before the kit and clock it was built on.
  ManualClock clock{"09:00:00"};
  ScriptedLine* line = nullptr;
  std::unique_ptr<DoorKit> kit;
  TempDir dir;
  std::unique_ptr<CasinoVisit> visit;
};

TEST_F(ScriptedVisit, ChargePlayTimeChargesWholeMinutesAndSavesWhenItDoes) {
  struct Case {
    std::string last;
    std::string now;
    int16_t minutesBefore;
    int16_t minutesAfter;
  };
  // The charge follows the minute shown on the clock, not elapsed seconds: 10:15:59 to 10:16:00
  // costs one minute, while 59 seconds within 10:15 cost none. From 09:50 to 11:10 the expected
  // charge is 20, and crossing midnight costs nothing.
  const Case cases[] = {
      {"09:58:10", "10:00:30", 10, 8},  {"09:50:00", "11:10:00", 30, 10},
      {"23:59:30", "00:00:10", 10, 10}, {"10:15:59", "10:16:00", 10, 9},
      {"10:15:00", "10:15:59", 10, 10},
  };
  int fileNumber = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.last + " -> " + c.now);
    // A new file for each case, so a record saved by an earlier case cannot pass for this one's.
    const std::string file = dir / ("CASINO." + std::to_string(++fileNumber));
    visit->playerFile = std::make_unique<CasinoPlayerFile>(file);
    visit->player.playMinutesLeft = c.minutesBefore;
    visit->lastChargeTime = c.last;
    clock.SetTimeOfDay(c.now);
    ChargePlayTime(*visit);
    EXPECT_EQ(visit->player.playMinutesLeft, c.minutesAfter);
    EXPECT_EQ(visit->lastChargeTime, c.now);
    // A record that was never written reads back as zeros, which is why 0 below means that no save
    // took place.
    const CasinoPlayer saved = CasinoPlayerFile(file).Read(3);
    // Saved only when minutes were charged.
    EXPECT_EQ(saved.playMinutesLeft, c.minutesBefore == c.minutesAfter ? 0 : c.minutesAfter);
  }
  EXPECT_EQ(line->output(), "");
}

TEST_F(ScriptedVisit, ChargePlayTimeRefreshesBbsMinutesEvenWithoutADailyLimit) {
  visit->player.playMinutesLeft = 1000;
  visit->lastChargeTime = "09:00:00";
  clock.Advance(10 * 60 * 1000);  // ten minutes of the 60-minute session
  ChargePlayTime(*visit);
  EXPECT_EQ(visit->player.bbsMinutesLeft, 50);
  EXPECT_EQ(visit->player.playMinutesLeft, 1000);
  EXPECT_EQ(visit->lastChargeTime, "09:00:00");  // left unchanged above 30
  EXPECT_FALSE(AnythingSaved());
}

TEST_F(ScriptedVisit, ChargeThatUsesUpTheDayShowsTheTooTiredScreenAndEnds) {
  visit->player.playMinutesLeft = 2;
  visit->lastChargeTime = "09:58:10";
  // From minute 58 to minute 1 is three minutes against the two left, so the balance goes to -1
  // and is saved that way.
  clock.SetTimeOfDay("10:01:30");
  line->Type("x");
  EXPECT_THROW(ChargePlayTime(*visit), DoorSessionEnd);
  EXPECT_NE(line->output().find("  You feel to tired to gamble anymore today.\r\n"),
            std::string::npos);
  EXPECT_EQ(Saved().playMinutesLeft, -1);
  EXPECT_EQ(visit->playerFile, nullptr);  // every file closed on leaving
  EXPECT_EQ(visit->optionsFile, nullptr);
}

TEST_F(ScriptedVisit, TimeRunningOutWithTheLeavingKeyShowsTheTooTiredScreenFirst) {
  visit->player.playMinutesLeft = 1;
  clock.SetTimeOfDay("10:00:50");
  visit->lastChargeTime = "10:00:50";
  line->Type(" ");             // the title screen's key
  // The key arrives at 10:01:10, one minute mark after the last charge at 10:00:50, so the single
  // minute left is used up and the balance is exactly 0, which already ends the day.
  line->Type("R", 20 * 1000);  // twenty seconds later, across 10:01
  line->Type("x");             // the too-tired screen's key
  EXPECT_THROW(CasinoFloor(*visit), DoorSessionEnd);
  const std::string out = line->output();
  const size_t prompt = out.find("?  :\x1b[0;32m");
  const size_t tired = out.find("  You feel to tired to gamble anymore today.");
  ASSERT_NE(prompt, std::string::npos);
  ASSERT_NE(tired, std::string::npos);
  EXPECT_LT(prompt, tired);
  EXPECT_EQ(Saved().playMinutesLeft, 0);
  // All three keys were taken, so the last one did answer the too-tired screen.
  EXPECT_EQ(line->pendingKeys(), 0u);
}

TEST_F(ScriptedVisit, TheSaveAfterAHandHoldsItsTotalsAndTheBrokenBank) {
  CasinoPlayer& p = visit->player;
  p.entryTotal = 1000;
  p.dayNet = 600;
  p.goldInHand = 900;
  // In hand and bank 1400, less the entry total of 1000, gives a session net of 400; the day's
  // earlier 600 brings it exactly to the cap.
  p.goldInBank = 500;  // 400 won this visit: 1000 in the day, not above 1000
  SaveSettledHand(*visit);
  CasinoPlayer saved = Saved();
  EXPECT_EQ(saved.currentTotal, 1400);
  EXPECT_EQ(saved.sessionNet, 400);
  EXPECT_EQ(saved.brokeBank, 0);
  CheckWinningsLimit(*visit);
  EXPECT_EQ(line->output(), "");

  p.goldInHand = 901;  // one more gold won
  SaveSettledHand(*visit);
  // Marked in the same save, before any screen, so a caller who goes now
  // is turned away for the day all the same.
  saved = Saved();
  EXPECT_EQ(saved.brokeBank, 1);
  EXPECT_EQ(saved.sessionNet, 401);
  EXPECT_EQ(saved.currentTotal, 1401);
  EXPECT_EQ(saved.goldInHand, 901);  // a hand that breaks the bank keeps its winnings
  EXPECT_EQ(line->output(), "");
  line->Type("x");
  EXPECT_THROW(CheckWinningsLimit(*visit), DoorSessionEnd);
  EXPECT_NE(line->output().find("  Congradulations! You have broken the bank.\r\n"),
            std::string::npos);
  // Showing the screen and ending the visit leave the whole record as the save after the hand
  // wrote it.
  EXPECT_EQ(Saved(), saved);
}

TEST_F(ScriptedVisit, HangingUpAtTheBrokeTheBankKeyStillMarksTheDay) {
  visit->player.goldInHand = 1500;
  // No key is queued, so the line drops while the screen waits for one.
  line->HangUpAtEnd();
  try {
    ShowBrokeTheBank(*visit);
  } catch (const DoorSessionEnd& end) {
    EXPECT_EQ(end.end, SessionEnd::kCarrier);
  }
  EXPECT_NE(line->output().find("Press A Key"), std::string::npos);
  const CasinoPlayer saved = Saved();
  EXPECT_EQ(saved.brokeBank, 1);
  EXPECT_EQ(saved.goldInHand, 1500);
}

TEST_F(ScriptedVisit, WithoutACapTheBankCannotBeBroken) {
  // Zero and negative caps both mean no limit.
  for (int32_t cap : {0, -5}) {
    visit->maxWinnings = cap;
    CasinoPlayer& p = visit->player;
    p.entryTotal = 0;
    p.dayNet = 0;
    p.goldInHand = 2000000000;
    p.goldInBank = 0;
    SaveSettledHand(*visit);
    CheckWinningsLimit(*visit);
    EXPECT_EQ(Saved().sessionNet, 2000000000);
    EXPECT_EQ(Saved().brokeBank, 0);
  }
  EXPECT_EQ(line->output(), "");
}

TEST_F(ScriptedVisit, GoldTotalsBeyond32BitsStayInTheirFields) {
  CasinoPlayer& p = visit->player;
  p.goldInHand = std::numeric_limits<int32_t>::max();
  p.goldInBank = std::numeric_limits<int32_t>::max();
  // The sum of the gold is 4294967294, and subtracting the lowest entry total raises the net
  // further still; both results must be held at 2147483647 instead of wrapping negative.
  p.entryTotal = std::numeric_limits<int32_t>::min();
  UpdateTableTotals(p);
  EXPECT_EQ(p.currentTotal, std::numeric_limits<int32_t>::max());
  EXPECT_EQ(p.sessionNet, std::numeric_limits<int32_t>::max());
}

TEST_F(ScriptedVisit, AFixedSeedGivesTheSameDrawsWithinTheirBounds) {
  // Built with the same seed, 7, as the fixture's visit. The draws of the two alternate below, so
  // they match only if each visit keeps its own generator state.
  CasinoVisit other(*kit, clock, visit->call, 7);
  for (int i = 0; i < 200; ++i) {
    const int a = RandomWhole(*visit, 1, 52);
    EXPECT_EQ(a, RandomWhole(other, 1, 52));
    EXPECT_GE(a, 1);
    EXPECT_LE(a, 52);
  }
}

}  // namespace
