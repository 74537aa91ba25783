// The real vexmoor and pelvan in a temporary casino directory, the caller
// scripted over the standard streams in remote ANSI mode.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "shared/text_file.h"
#include "tests/casino/casino_dir.h"
#include "tests/support/run_program.h"

namespace {

// The kit reads the caller's keys while it shows the entrance art, keeping
// only P and S: with every key typed ahead, S ends the display (after the
// short art has gone out whole) and leaves the entrance key, the title key
// and the floor keys that follow for the prompts they belong to.
const std::string kToFloor = "S  ";

GameOptions TestOptions(int16_t dailyMinutes = 10, int32_t baseBetLimit = 100,
                        int32_t baseWinLimit = 1000) {
  GameOptions o;
  o.baseBetLimit = baseBetLimit;
  o.dailyMinutes = dailyMinutes;
  o.baseWinLimit = baseWinLimit;
  return o;
}

CasinoPlayer StoredPlayer(const std::string& name, int16_t hostDay) {
  CasinoPlayer p;
  p.playerName = std::string(name + std::string(15, ' ')).substr(0, 15);
  p.entryTotal = 11;
  p.currentTotal = 22;
  p.goldInHand = 33;
  p.goldInBank = 44;
  p.playMinutesLeft = 7;
  p.recordNumber = 5;
  p.sessionNet = 55;
  p.dayNet = 300;
  p.lotteryWon = 50;
  p.lotteryPlayed = 1;
  p.carriedHostValue = 88;
  p.level = 9;
  p.brokeBank = 0;
  p.hostDay = hostDay;
  p.freeWord = 1234;
  p.bbsMinutesLeft = 3;
  return p;
}

// The host values of player 4 in the fixture.
constexpr int32_t kHand = 1500;
constexpr int32_t kBank = 2500;
constexpr int16_t kLevel = 3;
constexpr uint16_t kDay = 17;
constexpr int16_t kPassThrough = 77;

// The record after a visit that reached the floor and left at once: host
// values fetched, entry total set, no net, the BBS minutes of the charge.
CasinoPlayer AfterPlainVisit(CasinoPlayer p) {
  p.goldInHand = kHand;
  p.goldInBank = kBank;
  p.level = kLevel;
  p.carriedHostValue = kPassThrough;
  p.recordNumber = 5;
  p.entryTotal = kHand + kBank;
  p.sessionNet = 0;
  p.bbsMinutesLeft = 60;
  return p;
}

void ExpectSameRecord(const CasinoPlayer& actual, const CasinoPlayer& expected) {
  EXPECT_EQ(actual.playerName, expected.playerName);
  EXPECT_EQ(actual.entryTotal, expected.entryTotal);
  EXPECT_EQ(actual.currentTotal, expected.currentTotal);
  EXPECT_EQ(actual.goldInHand, expected.goldInHand);
  EXPECT_EQ(actual.goldInBank, expected.goldInBank);
  EXPECT_EQ(actual.playMinutesLeft, expected.playMinutesLeft);
  EXPECT_EQ(actual.recordNumber, expected.recordNumber);
  EXPECT_EQ(actual.sessionNet, expected.sessionNet);
  EXPECT_EQ(actual.dayNet, expected.dayNet);
  EXPECT_EQ(actual.lotteryWon, expected.lotteryWon);
  EXPECT_EQ(actual.lotteryPlayed, expected.lotteryPlayed);
  EXPECT_EQ(actual.carriedHostValue, expected.carriedHostValue);
  EXPECT_EQ(actual.level, expected.level);
  EXPECT_EQ(actual.brokeBank, expected.brokeBank);
  EXPECT_EQ(actual.hostDay, expected.hostDay);
  EXPECT_EQ(actual.freeWord, expected.freeWord);
  EXPECT_EQ(actual.bbsMinutesLeft, expected.bbsMinutesLeft);
}

class CasinoSession : public ::testing::Test {
 protected:
  void SetUp() override {
    casino.WriteConfig();
    casino.WriteOptions(TestOptions());
    casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                             HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                             HostPlayer("Bob", kHand, kBank, kLevel, kDay, kPassThrough)});
    casino.WriteDropFile(DropFacts{});
  }

  // A visit that goes to the floor and leaves with R; the keys are given
  // clear of a minute boundary so that no play minute is charged.
  ProgramResult VisitAndLeave(const std::string& floorKeys = "R") {
    WaitClearOfMinuteBoundary();
    ProgramResult r = casino.Run(kToFloor + floorKeys);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }

  CasinoDir casino;
};

TEST_F(CasinoSession, NewOwnerOfARecordIsInitialisedAndKeepsFreeWord) {
  CasinoPlayer earlier = StoredPlayer("Alice", 16);
  earlier.brokeBank = 1;
  earlier.playMinutesLeft = 0;
  casino.WriteRecord(5, earlier);
  VisitAndLeave();

  CasinoPlayer expected = AfterPlainVisit(earlier);
  expected.playerName = "Bob            ";
  expected.hostDay = kDay;
  expected.playMinutesLeft = 10;
  expected.brokeBank = 0;
  expected.dayNet = 0;
  expected.lotteryPlayed = 0;
  expected.lotteryWon = 0;
  ExpectSameRecord(casino.ReadRecord(5), expected);
  EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 5u * 61u);
}

TEST_F(CasinoSession, ReturningCallerOnTheSameDayCarriesTheDayOver) {
  // Bob is a prefix of the stored Bobby: the record is his.
  const CasinoPlayer earlier = StoredPlayer("Bobby", kDay);
  casino.WriteRecord(5, earlier);
  VisitAndLeave();
  ExpectSameRecord(casino.ReadRecord(5), AfterPlainVisit(earlier));
}

TEST_F(CasinoSession, ReturningCallerOnANewDayGetsTheDailyReset) {
  CasinoPlayer earlier = StoredPlayer("Bob", kDay - 1);
  earlier.brokeBank = 1;
  casino.WriteRecord(5, earlier);
  VisitAndLeave();

  CasinoPlayer expected = AfterPlainVisit(earlier);
  expected.hostDay = kDay;
  expected.playMinutesLeft = 10;
  expected.brokeBank = 0;
  expected.dayNet = 0;
  expected.lotteryPlayed = 0;
  expected.lotteryWon = 0;
  ExpectSameRecord(casino.ReadRecord(5), expected);
}

TEST_F(CasinoSession, OwnershipIsAPrefixTestOnTheFirstFifteenCharacters) {
  struct Case {
    std::string stored;
    std::string alias;
    bool returning;
  };
  const Case cases[] = {
      {"Bobby", "Bob", true},
      {"Bob", "Bobby", false},
      {"Sir Reginald Th", "Sir Reginald Thorpes", true},  // a 20-character alias
      {"Sir Reginald Tx", "Sir Reginald Thorpes", false},
      {"bob", "Bob", false},  // case counts
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.stored + " / " + c.alias);
    casino.WriteRecord(5, StoredPlayer(c.stored, kDay));
    DropFacts facts;
    facts.gameAlias = c.alias;
    casino.WriteDropFile(facts);
    VisitAndLeave();
    const CasinoPlayer after = casino.ReadRecord(5);
    // A returning caller keeps the day's lottery ticket; a new owner does not.
    EXPECT_EQ(after.lotteryPlayed, c.returning ? 1 : 0);
    EXPECT_EQ(after.playerName, c.returning ? StoredPlayer(c.stored, 0).playerName
                                            : (c.alias + std::string(15, ' ')).substr(0, 15));
  }
}

TEST_F(CasinoSession, DayMarkerAbove32767IsTheSameDayOnTheNextVisit) {
  casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                           HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                           HostPlayer("Bob", kHand, kBank, kLevel, 40000, kPassThrough)});
  VisitAndLeave();
  CasinoPlayer first = casino.ReadRecord(5);
  EXPECT_EQ(static_cast<uint16_t>(first.hostDay), 40000);
  // Use up part of the day, then come back: the day must carry over.
  first.playMinutesLeft = 4;
  first.lotteryPlayed = 1;
  casino.WriteRecord(5, first);
  VisitAndLeave();
  const CasinoPlayer second = casino.ReadRecord(5);
  EXPECT_EQ(second.playMinutesLeft, 4);
  EXPECT_EQ(second.lotteryPlayed, 1);
  EXPECT_EQ(static_cast<uint16_t>(second.hostDay), 40000);
}

TEST_F(CasinoSession, HostPlayerNineUsesRecordTenAtByte549) {
  std::vector<HostPlayerRecord> hosts;
  for (int i = 0; i < 9; ++i) hosts.push_back(HostPlayer("P" + std::to_string(i), 1, 1, 1, 1));
  hosts.push_back(HostPlayer("Nine", 900, 90, 2, kDay, 5));
  casino.WriteHostPlayers(hosts);
  DropFacts facts;
  facts.hostPlayerNumber = "9";
  casino.WriteDropFile(facts);
  VisitAndLeave();

  const std::string bytes = ReadFileBytes(casino / "CASINO.PLY");
  ASSERT_EQ(bytes.size(), 610u);
  EXPECT_EQ(bytes.substr(0, 549), std::string(549, '\0'));
  EXPECT_EQ(bytes.substr(549, 15), "Bob            ");
  const CasinoPlayer record = casino.ReadRecord(10);
  EXPECT_EQ(record.recordNumber, 10);
  EXPECT_EQ(record.goldInHand, 900);
  EXPECT_EQ(record.goldInBank, 90);
  EXPECT_EQ(record.level, 2);
  EXPECT_EQ(record.carriedHostValue, 5);
}

TEST_F(CasinoSession, NodeNumberTakesEveryTrailingDigit) {
  DropFacts facts;
  facts.fileName = "INFO.12";
  casino.WriteDropFile(facts);
  WaitClearOfMinuteBoundary();
  const ProgramResult r = casino.Run(kToFloor + "R", "INFO.12");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::vector<std::string> exchange = ReadTextLines(casino / "temp.12");
  ASSERT_EQ(exchange.size(), 8u);
  EXPECT_EQ(exchange[0], "4");
  EXPECT_EQ(exchange[1], "Bob");
  EXPECT_FALSE(PathExists(casino / "temp.2"));
  EXPECT_EQ(casino.ReadRecord(5).goldInHand, kHand);
}

TEST_F(CasinoSession, MissingConfigEndsTheVisitWithItsMessage) {
  std::filesystem::remove(casino / "config.dat");
  std::filesystem::remove(casino / "ewcasino.cfg");
  const ProgramResult r = casino.Run(kToFloor + "R");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Error config.dat not found ! run install.exe .\r\n"), std::string::npos);
  // Both random-access files were opened (and so created) before the check;
  // nothing was saved into them.
  ASSERT_TRUE(PathExists(casino / "CASINO.PLY"));
  ASSERT_TRUE(PathExists(casino / "EWCASINO.CFG"));
  EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 0u);
  EXPECT_EQ(std::filesystem::file_size(casino / "EWCASINO.CFG"), 0u);
  EXPECT_FALSE(PathExists(casino / "temp.1"));
}

}  // namespace
