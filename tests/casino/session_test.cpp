// The real vexmoor and pelvan in a temporary casino directory, the caller
// scripted over the standard streams in remote ANSI mode.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>

#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "tests/casino/casino_dir.h"
#include "tests/support/run_program.h"

namespace {

// The kit reads the caller's keys one at a time while it shows the entrance
// art: with every key typed ahead, S ends the display (after the short art
// has gone out whole) and leaves the entrance key, the title key and the
// floor keys that follow for the prompts they belong to.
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
  p.passThrough = 88;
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
  p.passThrough = kPassThrough;
  p.recordNumber = 5;
  p.entryTotal = kHand + kBank;
  p.sessionNet = 0;
  p.bbsMinutesLeft = 60;
  return p;
}

// The day's figures as a visit leaves them when it starts the caller's day afresh.
CasinoPlayer AfterDailyReset(CasinoPlayer p) {
  p.hostDay = kDay;
  p.playMinutesLeft = 10;
  p.brokeBank = 0;
  p.dayNet = 0;
  p.lotteryPlayed = 0;
  p.lotteryWon = 0;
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
  EXPECT_EQ(actual.passThrough, expected.passThrough);
  EXPECT_EQ(actual.level, expected.level);
  EXPECT_EQ(actual.brokeBank, expected.brokeBank);
  EXPECT_EQ(actual.hostDay, expected.hostDay);
  EXPECT_EQ(actual.freeWord, expected.freeWord);
  EXPECT_EQ(actual.bbsMinutesLeft, expected.bbsMinutesLeft);
}

// Bob's visit: the test options, Bob as host player 4 after four others, and
// his drop file.
void SetUpBobsVisit(CasinoDir& casino) {
  casino.WriteConfig();
  casino.WriteOptions(TestOptions());
  casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                           HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                           HostPlayer("Bob", kHand, kBank, kLevel, kDay, kPassThrough)});
  casino.WriteDropFile(DropFacts{});
}

class CasinoSession : public ::testing::Test {
 protected:
  void SetUp() override { SetUpBobsVisit(casino); }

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

  CasinoPlayer expected = AfterDailyReset(AfterPlainVisit(earlier));
  expected.playerName = "Bob            ";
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

  ExpectSameRecord(casino.ReadRecord(5), AfterDailyReset(AfterPlainVisit(earlier)));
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
      {"Alice", "", true},    // an empty alias is a prefix of every name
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
  EXPECT_EQ(record.passThrough, 5);
}

TEST_F(CasinoSession, NodeNumberTakesEveryTrailingDigit) {
  struct Case {
    std::string dropFile;
    std::string exchangeFile;
  };
  const Case cases[] = {{"INFO.12", "temp.12"}, {"INFO.3", "temp.3"}, {"INFO.BBS", "temp.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dropFile);
    DropFacts facts;
    facts.fileName = c.dropFile;
    casino.WriteDropFile(facts);
    WaitClearOfMinuteBoundary();
    const ProgramResult r = casino.Run(kToFloor + "R", c.dropFile);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    const std::vector<std::string> exchange = ReadTextLines(casino / c.exchangeFile);
    ASSERT_EQ(exchange.size(), 8u);
    EXPECT_EQ(exchange[0], "4");
    EXPECT_EQ(exchange[1], "Bob");
    EXPECT_EQ(casino.ReadRecord(5).goldInHand, kHand);
  }
  EXPECT_FALSE(PathExists(casino / "temp.2"));
}

TEST_F(CasinoSession, MissingOptionsFileMeansNoLimits) {
  std::filesystem::remove(casino / "ewcasino.cfg");
  const ProgramResult r = VisitAndLeave();
  EXPECT_NE(r.out.find("  Your Command, "), std::string::npos);
  EXPECT_EQ(std::filesystem::file_size(casino / "EWCASINO.CFG"), 0u);
  const CasinoPlayer record = casino.ReadRecord(5);
  EXPECT_EQ(record.playMinutesLeft, 1000);
  EXPECT_EQ(record.hostDay, kDay);
}

TEST_F(CasinoSession, MissingConfigEndsTheVisitWithItsMessage) {
  std::filesystem::remove(casino / "config.dat");
  std::filesystem::remove(casino / "ewcasino.cfg");
  const ProgramResult r = casino.Run(kToFloor + "R");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("Error config.dat not found ! run install.exe .\r\n"), std::string::npos);
  EXPECT_EQ(r.err, "vexmoor: config.dat not found in " + casino.path() + "\n");
  // Both random-access files were opened (and so created) before the check;
  // nothing was saved into them.
  ASSERT_TRUE(PathExists(casino / "CASINO.PLY"));
  ASSERT_TRUE(PathExists(casino / "EWCASINO.CFG"));
  EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 0u);
  EXPECT_EQ(std::filesystem::file_size(casino / "EWCASINO.CFG"), 0u);
  EXPECT_FALSE(PathExists(casino / "temp.1"));
}

// The bytes a remote ANSI caller receives, screen by screen.
const std::string kClear = "\x1b[0m\x1b[2J\x1b[H";
const std::string kArt = "\x1b[1;31m*ART*\x1b[0m\r\n";  // the fixture's embrcas.ans
const std::string kEntrance = kClear + "\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n" + kArt +
                              "\x1b[22;1H\x1b[33CPress a key";
const std::string kTitle =
    "\x1b[1m\x1b[37m\r\n\r\n\r\n  Wyrmhold - \x1b[0;32mCasino module V1.0\r\n\r\n\r\n"
    "\x1b[33m  -=<* Smash a key *>=-\r\n";
const std::string kFloor =
    kClear + "\r\n\x1b[1m\x1b[37m  Ember Wyvern Casino - \x1b[0;32mCasino Floor\x1b[31m\r\n" +
    "\x1b[0m\x1b[35m-=-=-=-=-=--=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n"
    "\x1b[32m"
    "  As you enter the casino you are almost overcome by the smoke.\r\n"
    "  There must be 100s of gamblers in here playing the games and\r\n"
    "  hoping for the big win. Some are happy and excited to be here\r\n"
    "  while others are cursing over the money they've lost already.\r\n"
    "  You notice an empty seat at a black jack table.\r\n"
    "\r\n\r\n"
    "  (\x1b[35mB\x1b[32m)lack Jack table\r\n"
    "  (\x1b[35mD\x1b[32m)raw Poker \r\n"
    "  (\x1b[35mL\x1b[32m)ottery Agent\r\n"
    "  (\x1b[35mV\x1b[32m)isit Bank\r\n"
    "  (\x1b[35mR\x1b[32m)eturn to WYRM\r\n";
const std::string kPrompt =
    "\r\n  (B,D,V,R,Q)    (? for menu)\r\n\r\n  Your Command, \x1b[1;32mBob?  :\x1b[0;32m";
const std::string kJewellery =
    "\r\n\r\n  Jewelery shop is under construction, Try again later.\r\n";
const std::string kLeave = "\x1b[0m";

TEST_F(CasinoSession, FloorKeysAsTheCallerSeesThem) {
  struct Case {
    std::string keys;
    std::string screens;  // after the entrance and the title
  };
  const Case cases[] = {
      {"R", kFloor + kPrompt},
      {"Q", kFloor + kPrompt},
      {"r", kFloor + kPrompt},
      // J prompts again without redrawing; keys outside the list do nothing.
      {"xJ9Z\rq", kFloor + kPrompt + kJewellery + kPrompt},
      {"?R", kFloor + kPrompt + kFloor + kPrompt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keys);
    const ProgramResult r = VisitAndLeave(c.keys);
    EXPECT_EQ(r.out, kEntrance + kTitle + c.screens + kLeave);
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(CasinoSession, ColouredAliasIsShownConvertedAndStoredAsItCame) {
  DropFacts facts;
  facts.gameAlias = "`@Bob";
  casino.WriteDropFile(facts);
  const ProgramResult r = VisitAndLeave("R");
  EXPECT_NE(r.out.find("  Your Command, \x1b[1;32m\x1b[1;31mBob\x1b[0;32m?  :\x1b[0;32m"),
            std::string::npos);
  EXPECT_EQ(casino.ReadRecord(5).playerName, "`@Bob          ");
}

TEST_F(CasinoSession, LeavingSavesTheVisitFieldByField) {
  const CasinoPlayer earlier = StoredPlayer("Bob", kDay);
  casino.WriteRecord(5, earlier);
  VisitAndLeave("JR");
  const std::string bytes = ReadFileBytes(casino / "CASINO.PLY");
  ASSERT_EQ(bytes.size(), 305u);
  // Records 1 to 4 were never written.
  EXPECT_EQ(bytes.substr(0, 244), std::string(244, '\0'));
  ExpectSameRecord(casino.ReadRecord(5), AfterPlainVisit(earlier));
}

const std::string kBrokeScreen =
    kClear + "\x1b[1m\x1b[37mEmber Wyvern Casino \x1b[1;32mBroke the Bank\r\n" +
    "\x1b[0m\x1b[35m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n"
    "\x1b[32m\r\n"
    "  Congradulations! You have broken the bank.\r\n"
    "  You will be allowed to play again tomorrow.\r\n"
    "\r\n"
    "Current Settings Are ; \r\n"
    "\r\n";
const std::string kBrokeFoot =
    "\r\nThese settings will change as your level changes.\r\n"
    "\x1b[22;1H\x1b[33CPress A Key\r\n";

const std::string kTiredScreen = kClear +
                                 "\r\n\r\n\r\n\x1b[32m"
                                 "  You feel to tired to gamble anymore today.\r\n"
                                 "  Try again tomorrow. \r\n"
                                 "\r\n"
                                 "\r\n"
                                 "  Current Settings Are ; \r\n"
                                 "\r\n";

TEST_F(CasinoSession, GatesTurnTheCallerAwayWithTheirScreens) {
  struct Case {
    std::string name;
    GameOptions options;
    int16_t brokeBank;
    int16_t playMinutesLeft;
    std::string screen;
  };
  const Case cases[] = {
      {"broke the bank", TestOptions(), 1, 7,
       kBrokeScreen +
           "Max Bet = 2700\r\nMax Winnings = 27000\r\nMax Time per Day = 10 Minutes\r\n" +
           kBrokeFoot},
      {"broke the bank, no limits", TestOptions(0, 0, 0), 1, 7,
       kBrokeScreen +
           "Max Bet = No Limit!\r\nMax Winnings = No Limit!\r\nMax Time per Day = 0 Minutes\r\n" +
           kBrokeFoot},
      {"too tired", TestOptions(), 0, 0,
       kTiredScreen +
           "  Max Bet = 2700\r\n  Max Winnings = 27000\r\n  Max Time per Day = 10 Minutes\r\n"
           "\r\n  These settings will change as your level changes.\r\n\r\n  Press a key "},
      {"too tired, no limits", TestOptions(5, 0, 0), 0, -3,
       kTiredScreen + "  Max Bet = No Limit!\r\n  Max Winnings = No Limit!\r\n  Max Time per Day = "
                      "5 Minutes\r\n"
                      "\r\n\r\n  Press a key "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    casino.WriteOptions(c.options);
    CasinoPlayer earlier = StoredPlayer("Bob", kDay);
    earlier.brokeBank = c.brokeBank;
    earlier.playMinutesLeft = c.playMinutesLeft;
    casino.WriteRecord(5, earlier);
    WaitClearOfMinuteBoundary();
    // The one key the screen waits for, then keys the visit must not take.
    const ProgramResult r = casino.Run("xR");
    EXPECT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out, kClear + c.screen + kLeave);

    // The visit is saved as it stood at the gate, with the caller's real
    // BBS minutes rather than those of the previous visit.
    CasinoPlayer expected = AfterPlainVisit(earlier);
    expected.entryTotal = earlier.entryTotal;  // the floor was never reached
    if (c.options.dailyMinutes == 0) expected.playMinutesLeft = 1000;
    ExpectSameRecord(casino.ReadRecord(5), expected);
  }
}

TEST_F(CasinoSession, CarrierLossAtTheFloorKeepsTheStartUpSave) {
  const CasinoPlayer earlier = StoredPlayer("Bob", kDay);
  casino.WriteRecord(5, earlier);
  WaitClearOfMinuteBoundary();
  const ProgramResult r = casino.Run(kToFloor);  // then the line ends
  EXPECT_EQ(r.out, kEntrance + kTitle + kFloor + kPrompt);
  // Saved at start-up only: no entry total yet, but the caller's real BBS
  // minutes, which the launcher hands back instead of the previous visit's.
  CasinoPlayer expected = AfterPlainVisit(earlier);
  expected.entryTotal = earlier.entryTotal;
  ExpectSameRecord(casino.ReadRecord(5), expected);
}

// Failures the casino does not meet with a message of its own end the
// program with one line on standard error and nothing saved.
TEST_F(CasinoSession, FileErrorsEndTheProgramWithOneLineOnStandardError) {
  struct Case {
    std::string name;
    std::function<void(CasinoDir&)> breakIt;
    std::string errorNames;
  };
  const Case cases[] = {
      {"no exchange file (the bridge finds no player file)",
       [](CasinoDir& c) { std::filesystem::remove(c.hostDir() + "/player.dat"); }, "temp.1"},
      {"exchange file of fewer than eight lines",
       [](CasinoDir& c) { c.UseBridgeScript("printf '4\\r\\nBob\\r\\n1\\r\\n2\\r\\n' > Temp.1"); },
       "temp.1"},
      {"CASINO.PLY cannot be opened",
       [](CasinoDir& c) { std::filesystem::create_directory(c / "CASINO.PLY"); }, "CASINO.PLY"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CasinoDir casino;
    SetUpBobsVisit(casino);
    c.breakIt(casino);
    const ProgramResult r = casino.Run(kToFloor + "R");
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.exitCode, 0);
    ASSERT_FALSE(r.err.empty());
    const std::string lastLine = r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
    EXPECT_NE(lastLine.find("vexmoor: "), std::string::npos) << r.err;
    EXPECT_NE(lastLine.find(c.errorNames), std::string::npos) << r.err;
    EXPECT_EQ(r.out.find("Press a key"), std::string::npos);
    if (std::filesystem::is_regular_file(casino / "CASINO.PLY")) {
      EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 0u);
    }
  }
}

// Drop-file line 1 is the caller's host record. Any text but a whole number
// in range is refused before a file is written: read another way it named
// another character's record, and reached the bridge's command line as words.
TEST_F(CasinoSession, LineOneThatNamesNoHostPlayerIsRefusedBeforeAnythingIsWritten) {
  const std::string hostPlayers = ReadFileBytes(casino.hostDir() + "/player.dat");
  for (const std::string line :
       {"Sysop", "1 victim.txt", "2.0", "2e0", "&H2", "-1", "+4", "", "32767", "40000", "4\t"}) {
    SCOPED_TRACE(line);
    WriteFileBytes(casino / "victim.txt", "precious");
    DropFacts facts;
    facts.hostPlayerNumber = line;
    casino.WriteDropFile(facts);
    const ProgramResult r = casino.Run(kToFloor + "R");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, kClear);
    EXPECT_EQ(r.err,
              "vexmoor: read INFO.1: line 1 names no host player (a whole number 0 to "
              "32766)\n");
    EXPECT_FALSE(PathExists(casino / "CASINO.PLY"));
    EXPECT_FALSE(PathExists(casino / "temp.1"));
    EXPECT_EQ(ReadFileBytes(casino / "victim.txt"), "precious");
    EXPECT_EQ(ReadFileBytes(casino.hostDir() + "/player.dat"), hostPlayers);
  }
}

TEST_F(CasinoSession, LineOneWithBlanksAroundTheNumberIsThatPlayer) {
  DropFacts facts;
  facts.hostPlayerNumber = "  4 ";
  casino.WriteDropFile(facts);
  VisitAndLeave();
  // The bridge was given the number itself.
  EXPECT_EQ(ReadTextLines(casino / "temp.1")[0], "4");
  EXPECT_EQ(casino.ReadRecord(5).goldInHand, kHand);
  EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 5u * 61u);
}

// The last line the program wrote to standard error.
std::string LastErrorLine(const ProgramResult& r) {
  if (r.err.empty()) return "";
  return r.err.substr(r.err.rfind('\n', r.err.size() - 2) + 1);
}

// Host values of another caller of node 1, left in temp.1 by their visit.
const std::string kEarlierFormA = "2\r\nTwo\r\n999999\r\n888888\r\n9\r\n0\r\n0\r\n17\r\n";
// The same caller's own Form A of an earlier visit, since outdated.
const std::string kOutdatedFormA = "4\r\nBob\r\n999999\r\n888888\r\n9\r\n0\r\n0\r\n17\r\n";

// An exchange file this visit's bridge did not write for this caller must
// never become the caller's gold: the launcher would hand it to the host.
TEST_F(CasinoSession, OnlyTheExchangeFileOfThisVisitsBridgeRunIsLoaded) {
  const struct {
    const char* name;
    std::function<void(CasinoDir&)> prepare;
    std::string error;
  } cases[] = {
      {"another caller's, the bridge finding no player file",
       [](CasinoDir& c) {
         WriteFileBytes(c / "temp.1", kEarlierFormA);
         WriteFileBytes(c / "TEMP.1", kEarlierFormA);
         std::filesystem::remove(c.hostDir() + "/player.dat");
       },
       "open temp.1: No such file or directory"},
      {"the caller's own outdated one, the bridge cut short",
       [](CasinoDir& c) {
         WriteFileBytes(c / "Temp.1", kOutdatedFormA);
         c.UseBridgeScript("kill -KILL $$");
       },
       "open temp.1: No such file or directory"},
      {"one the bridge wrote for another record",
       [](CasinoDir& c) { c.UseBridgeScript("printf '" + kEarlierFormA + "' > Temp.1"); },
       "read temp.1: line 1 does not name host player 4"},
      {"one whose record line is no plain number",
       [](CasinoDir& c) {
         c.UseBridgeScript(
             "printf '4.0\\r\\nBob\\r\\n1\\r\\n2\\r\\n3\\r\\n4\\r\\n5\\r\\n17\\r\\n' > Temp.1");
       },
       "read temp.1: line 1 does not name host player 4"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    CasinoDir casino;
    SetUpBobsVisit(casino);
    c.prepare(casino);
    const ProgramResult r = casino.Run(kToFloor + "R");
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(LastErrorLine(r), "vexmoor: " + c.error + "\n") << r.err;
    EXPECT_EQ(r.out.find("Press a key"), std::string::npos);
    EXPECT_EQ(std::filesystem::file_size(casino / "CASINO.PLY"), 0u);
  }
}

// A link in the exchange file's place goes with the stale file; the bridge
// writes a file of its own and the visit goes on.
TEST_F(CasinoSession, ALinkInTheExchangeFilesPlaceIsRemovedNotWrittenThrough) {
  WriteFileBytes(casino / "victim.txt", "precious");
  std::filesystem::create_symlink(casino / "victim.txt", casino / "temp.1");
  VisitAndLeave();
  EXPECT_EQ(ReadFileBytes(casino / "victim.txt"), "precious");
  EXPECT_FALSE(std::filesystem::is_symlink(casino / "temp.1"));
  EXPECT_EQ(casino.ReadRecord(5).goldInHand, kHand);
}

// A host name holding line ends goes into the exchange file on one line, so
// the gold, bank and level after it are the host record's own.
TEST_F(CasinoSession, AHostNameWithLineEndsCannotShiftTheValuesAfterIt) {
  casino.WriteHostPlayers(
      {HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1), HostPlayer("Two", 1, 2, 1, 1),
       HostPlayer("Three", 1, 2, 1, 1),
       HostPlayer("Bob\r\n2000000\n9999\n99", kHand, kBank, kLevel, kDay, kPassThrough)});
  VisitAndLeave();
  EXPECT_EQ(ReadTextLines(casino / "temp.1"),
            (std::vector<std::string>{"4", "Bob??2000000?9999?99", "1500", "2500", "3", "77", "0",
                                      "17"}));
  const CasinoPlayer record = casino.ReadRecord(5);
  EXPECT_EQ(record.goldInHand, kHand);
  EXPECT_EQ(record.goldInBank, kBank);
  EXPECT_EQ(record.level, kLevel);
  EXPECT_EQ(record.passThrough, kPassThrough);
}

// The bridge's own reports name the sysop's paths and the system's reasons:
// they go to standard error, never to the caller.
TEST_F(CasinoSession, TheBridgesReportsNeverReachTheCaller) {
  std::filesystem::remove(casino.hostDir() + "/player.dat");
  casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1)});
  const ProgramResult r = casino.Run(kToFloor + "R");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kClear);
  EXPECT_NE(r.err.find("Record number 4 is past the end of " + casino.hostDir()), std::string::npos)
      << r.err;
}

// The casino only reads the options: a file the sysop keeps read-only (here
// owned by someone else than the program and not writable) serves the visit.
TEST_F(CasinoSession, AReadOnlyOptionsFileServesTheVisit) {
  casino.WriteOptions(TestOptions(7));
  const std::string options = ReadFileBytes(casino / "ewcasino.cfg");
  ASSERT_EQ(chmod((casino / "ewcasino.cfg").c_str(), 0444), 0);
  std::string program = "vexmoor";
  std::vector<std::string> args = {"INFO.1"};
  if (geteuid() == 0) {
    // Root may write any file: the casino runs as nobody instead, in a
    // casino folder of its own, with the options file still root's. The
    // programs are copied in, as the build folder may be closed to nobody.
    for (const char* name : {"vexmoor", "pelvan"}) {
      std::filesystem::remove(casino / name);
      std::filesystem::copy_file(BinDir() + "/" + name, casino / name);
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(casino.path())) {
      if (entry.path().filename() != "ewcasino.cfg") {
        ASSERT_EQ(lchown(entry.path().c_str(), 65534, 65534), 0);
      }
    }
    ASSERT_EQ(chown(casino.path().c_str(), 65534, 65534), 0);
    program = "/usr/bin/setpriv";
    args = {"--reuid=65534", "--regid=65534", "--clear-groups", casino / "vexmoor", "INFO.1"};
  }
  WaitClearOfMinuteBoundary();
  const ProgramResult r = RunProgram(program, args, casino.path(), kToFloor + "R");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("  Your Command, "), std::string::npos);
  EXPECT_EQ(casino.ReadRecord(5).playMinutesLeft, 7);  // the options' daily minutes
  EXPECT_EQ(ReadFileBytes(casino / "ewcasino.cfg"), options);
}

// A disk that fills while the record is written: CASINO.PLY keeps whole
// records, and the failure is reported.
TEST_F(CasinoSession, AFullDiskLeavesCasinoPlyInWholeRecords) {
  std::string others;
  for (int i = 0; i < 4; ++i) {
    const Bytes record = EncodeCasinoPlayer(StoredPlayer("P" + std::to_string(i), 1));
    others.append(record.begin(), record.end());
  }
  WriteFileBytes(casino / "CASINO.PLY", others);
  // Room for 26 bytes of the caller's record 5 only.
  const ProgramResult r =
      RunWithFileSizeLimit(4 * 61 + 26, "vexmoor", {"INFO.1"}, casino.path(), kToFloor + "R");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(LastErrorLine(r), "vexmoor: write CASINO.PLY: File too large\n");
  EXPECT_EQ(ReadFileBytes(casino / "CASINO.PLY"), others);
}

TEST(CasinoWithoutDropFile, LocalModeStopsAtTheMissingDropFile) {
  CasinoDir casino;
  casino.WriteConfig();
  const ProgramResult r = RunProgram("vexmoor", {}, casino.path(), "R");
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.exitCode, 0);
  EXPECT_NE(r.err.find("vexmoor: "), std::string::npos);
  EXPECT_NE(r.err.find("No file Name"), std::string::npos) << r.err;
  EXPECT_FALSE(PathExists(casino / "CASINO.PLY"));
}

}  // namespace
