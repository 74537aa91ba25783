// The launcher's own operations: the news amount and lines, the drop-file
// copies and the settling of a visit, on real files in a temporary directory.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "door/door_setup.h"
#include "door/drop_file.h"
#include "kit/caller_line.h"
#include "kit/door_kit.h"
#include "platform/clock.h"
#include "platform/command.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/host_player.h"
#include "shared/layouts.h"
#include "tests/support/run_program.h"

namespace {

TEST(NewsAmount, PutsAtMostTwoCommas) {
  const struct {
    int64_t value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {999, "999"},
      {1000, "1,000"},
      {2500, "2,500"},
      {123456, "123,456"},
      {1234567, "1,234,567"},
      {-75, "75"},
      {1234567890, "1234,567,890"},
      {-2147483648LL, "2147,483,648"},
  };
  for (const auto& c : cases) EXPECT_EQ(NewsAmount(c.value), c.text) << c.value;
}

const std::string kSeparator = "`.                                `2-`0=`2-`0=`2-`0=`2-         ";

TEST(NewsLines, FollowTheVisitsResult) {
  const struct {
    int64_t sessionNet;
    int64_t lotteryWon;
    std::vector<std::string> lines;
  } cases[] = {
      {0, 0, {}},
      {2500, 0, {"  `9Casino News; `0`@Morgana`2 won `02,500 `2at the casino!", kSeparator}},
      {-75, 0, {"  `9Casino News; `0`@Morgana`2 lost `075 `2at the casino!", kSeparator}},
      {-1500,
       40000,
       {"  `9Casino News; `0`@Morgana`2 lost `01,500 `2at the casino!", kSeparator,
        "  `9Casino News; `0`@Morgana`2 won `040,000 `2in the `$Lottery today!"}},
      {0, 7, {"  `9Casino News; `0`@Morgana`2 won `07 `2in the `$Lottery today!"}},
  };
  for (const auto& c : cases)
    EXPECT_EQ(NewsLines("`@Morgana", c.sessionNet, c.lotteryWon), c.lines) << c.sessionNet;
  EXPECT_EQ(kSeparator.size(), 64u);
}

std::vector<std::string> Numbered(int count) {
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) lines.push_back("line " + std::to_string(i));
  return lines;
}

TEST(DropLinesWithTime, KeepsAtMostFourteenLinesAndReplacesLineFive) {
  std::vector<std::string> fourteen = Numbered(14);
  fourteen[4] = "42";
  EXPECT_EQ(DropLinesWithTime(Numbered(14), "42"), fourteen);
  EXPECT_EQ(DropLinesWithTime(Numbered(20), "42"), fourteen);

  std::vector<std::string> eleven = Numbered(11);
  eleven[4] = "42";
  EXPECT_EQ(DropLinesWithTime(Numbered(11), "42"), eleven);
  EXPECT_EQ(DropLinesWithTime(Numbered(4), "42"), Numbered(4));
}

TEST(CallerRecordNumber, IsTheFirstLinePlusOne) {
  EXPECT_EQ(CallerRecordNumber({"0"}), 1);
  EXPECT_EQ(CallerRecordNumber({"9", "x"}), 10);
  EXPECT_EQ(CallerRecordNumber({" 3 "}), 4);
}

// A casino directory and a host directory, with the working directory in the
// casino one for as long as the test runs.
class SettleVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    casinoDir = temp / "ewcasino";
    hostDir = temp / "host";
    ASSERT_EQ(mkdir(casinoDir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(hostDir.c_str(), 0755), 0);
    inCasino.emplace(casinoDir);

    state.call.dropFilePath = "INFO.1";
    state.call.minutesLeft = "60";
    state.call.gameAlias = "`@Morgana";
    state.nodeNumber = 1;
    state.hostDir = hostDir;
  }

  // The drop file as the batch file copied it, and the caller's record as
  // the casino saved it (player 2, so record 3).
  void PrepareVisit(const std::vector<std::string>& dropLines, const CasinoPlayer& saved) {
    WriteFileBytes(casinoDir + "/INFO.1", Crlf(dropLines));
    WriteFileBytes(hostDir + "/INFO.1", Crlf(dropLines));
    WriteFileBytes(hostDir + "/lognow.txt", "old news\r\n");
    CasinoPlayer before = saved;
    before.sessionNet = 999;  // the previous visit's result
    CasinoPlayerFile("casino.ply").Write(3, before);
    ReadVisitStart(state);
    CasinoPlayerFile("casino.ply").Write(3, saved);
  }

  CommandRunner Recorder() {
    return [this](std::string_view command) {
      commands.emplace_back(command);
      return 0;
    };
  }

  static CasinoPlayer Saved() {
    CasinoPlayer p;
    p.playerName = "`@Morgana      ";
    p.goldInHand = 1200;
    p.goldInBank = -5;
    p.recordNumber = 3;
    p.sessionNet = -1500;
    p.dayNet = 200;
    p.lotteryWon = 40000;
    p.carriedHostValue = -9;
    p.level = 12;
    p.bbsMinutesLeft = 37;
    return p;
  }

  TempDir temp;
  std::string casinoDir, hostDir;
  std::optional<ScopedWorkingDirectory> inCasino;
  LauncherState state;
  std::vector<std::string> commands;
};

std::vector<std::string> InfoLines() {
  std::vector<std::string> lines = Numbered(14);
  lines[0] = "2";
  lines[4] = "60";
  return lines;
}

TEST_F(SettleVisitTest, SettlesASavedVisit) {
  PrepareVisit(InfoLines(), Saved());
  ASSERT_TRUE(SettleVisit(state, Recorder()));

  CasinoPlayer expected = Saved();
  expected.dayNet = 200 - 1500;
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), expected);
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply").size(), 3u * 61);

  EXPECT_EQ(ReadFileBytes(casinoDir + "/wyrmtmp.1"), Crlf(InfoLines()));
  EXPECT_EQ(ReadFileBytes(casinoDir + "/temp.1"),
            " 3\r\n`@Morgana      \r\n 1200\r\n-5\r\n 12\r\n-9\r\n");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "Pelvan Write 2 temp.1 " + hostDir + "/player.dat");
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            "old news\r\n" + Crlf(NewsLines("`@Morgana", -1500, 40000)));

  std::vector<std::string> hostDrop = InfoLines();
  hostDrop[4] = "37";
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(hostDrop));
}

// The hand-back through the real bridge: only the three fields it carries
// change, in the caller's record only.
TEST_F(SettleVisitTest, HandsTheGoldBackThroughTheBridge) {
  WriteFileBytes(casinoDir + "/pelvan", ReadFileBytes(BinDir() + "/pelvan"));
  ASSERT_EQ(chmod((casinoDir + "/pelvan").c_str(), 0755), 0);
  std::string hostPlayers;
  for (int i = 0; i < 3 * static_cast<int>(host_player_layout::kSize); ++i)
    hostPlayers += static_cast<char>(i * 13 + 5);
  WriteFileBytes(hostDir + "/player.dat", hostPlayers);
  PrepareVisit(InfoLines(), Saved());

  ASSERT_TRUE(SettleVisit(state, RunCommand));

  const size_t size = host_player_layout::kSize;
  Bytes original(hostPlayers.begin() + 2 * size, hostPlayers.begin() + 3 * size);
  HostPlayerRecord expected(original);
  expected.setGoldInHand(1200);
  expected.setGoldInBank(-5);
  expected.setPassThrough(-9);
  std::string after = ReadFileBytes(hostDir + "/player.dat");
  EXPECT_EQ(after.substr(0, 2 * size), hostPlayers.substr(0, 2 * size));
  EXPECT_EQ(after.substr(2 * size), std::string(expected.bytes().begin(), expected.bytes().end()));
}

TEST_F(SettleVisitTest, LeavesAVisitTheCasinoNeverSavedAlone) {
  PrepareVisit(InfoLines(), Saved());
  CasinoPlayerFile("casino.ply").Write(3, state.recordBefore);
  std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");

  EXPECT_FALSE(SettleVisit(state, Recorder()));
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_FALSE(PathExists(casinoDir + "/wyrmtmp.1"));
  EXPECT_FALSE(PathExists(casinoDir + "/temp.1"));
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"), "old news\r\n");
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(InfoLines()));
}

// A record that already reads as the casino's first save writes it (sessionNet
// 0, its own number) is marked for the visit, so that a save that changes
// nothing else still counts and a visit without one leaves no trace.
TEST_F(SettleVisitTest, ARecordLikeAFreshSaveIsMarkedForTheVisit) {
  WriteFileBytes(casinoDir + "/INFO.1", Crlf(InfoLines()));
  CasinoPlayer earlier = Saved();
  earlier.sessionNet = 0;
  CasinoPlayerFile("casino.ply").Write(3, earlier);
  const std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");

  ReadVisitStart(state);
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3).sessionNet, 1);
  EXPECT_FALSE(SettleVisit(state, Recorder()));  // the casino never saved
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_TRUE(commands.empty());

  ReadVisitStart(state);
  CasinoPlayerFile("casino.ply").Write(3, earlier);  // a save that changes nothing
  EXPECT_TRUE(SettleVisit(state, Recorder()));
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(SettleVisitTest, ANeverWrittenRecordIsNotSettled) {
  WriteFileBytes(casinoDir + "/INFO.1", Crlf(InfoLines()));
  ReadVisitStart(state);  // creates casino.ply empty, as the casino would
  EXPECT_FALSE(SettleVisit(state, Recorder()));
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), "");
  EXPECT_FALSE(PathExists(hostDir + "/INFO.1"));
}

TEST_F(SettleVisitTest, ShortAndLongDropFilesAreWrittenBackAsFarAsTheyGo) {
  for (int count : {11, 20}) {
    SCOPED_TRACE(count);
    commands.clear();
    std::vector<std::string> lines = Numbered(count);
    lines[0] = "2";
    PrepareVisit(lines, Saved());
    ASSERT_TRUE(SettleVisit(state, Recorder()));
    EXPECT_EQ(commands.size(), 1u);  // the gold still goes back

    std::vector<std::string> kept(lines.begin(), lines.begin() + std::min(count, 14));
    kept[4] = "60";
    EXPECT_EQ(ReadFileBytes(casinoDir + "/wyrmtmp.1"), Crlf(kept));
    kept[4] = "37";
    EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(kept));
  }
}

TEST_F(SettleVisitTest, UsesOnlyTheDropFilesNameAndTheWholeNodeNumber) {
  ASSERT_EQ(mkdir((casinoDir + "/nodes").c_str(), 0755), 0);
  std::vector<std::string> lines = InfoLines();
  WriteFileBytes(casinoDir + "/nodes/INFO.12", Crlf(lines));
  WriteFileBytes(hostDir + "/info.12", Crlf(lines));
  state.call.dropFilePath = "NODES/INFO.12";
  state.nodeNumber = 12;
  ReadVisitStart(state);
  CasinoPlayerFile("casino.ply").Write(3, Saved());

  ASSERT_TRUE(SettleVisit(state, Recorder()));
  EXPECT_EQ(commands.at(0), "Pelvan Write 2 temp.12 " + hostDir + "/player.dat");
  EXPECT_TRUE(PathExists(casinoDir + "/wyrmtmp.12"));
  EXPECT_TRUE(PathExists(casinoDir + "/temp.12"));
  EXPECT_FALSE(PathExists(casinoDir + "/temp.2"));
  EXPECT_FALSE(PathExists(hostDir + "/NODES"));
  lines[4] = "37";
  EXPECT_EQ(ReadFileBytes(hostDir + "/info.12"), Crlf(lines));
}

// A clock on which the casino takes an hour: it jumps once the stand-in
// casino has left its mark.
class CasinoTakesAnHour : public ManualClock {
 public:
  int64_t MonotonicMs() const override {
    return ManualClock::MonotonicMs() + (PathExists("casino-ran") ? 3600 * 1000 : 0);
  }
};

// The caller's time runs out while the casino plays; the kit ends the
// launcher at its first line afterwards, but only once the visit is settled.
TEST_F(SettleVisitTest, SettlesAVisitWhoseTimeRanOutInTheCasino) {
  WriteFileBytes(casinoDir + "/pelvan", ReadFileBytes(BinDir() + "/pelvan"));
  ASSERT_EQ(chmod((casinoDir + "/pelvan").c_str(), 0755), 0);
  WriteFileBytes(hostDir + "/player.dat", std::string(3 * host_player_layout::kSize, '\0'));
  WriteCasinoConfig("config.dat", {"Sysop", "BBS", "", "", "", hostDir, casinoDir});
  std::vector<std::string> info = InfoLines();
  info[4] = "5";
  info[5] = "`@Morgana";
  info[8] = "COM1";
  PrepareVisit(info, Saved());
  // The casino's part, played by a script: it saves the caller's record.
  WriteFileBytes(casinoDir + "/saved.ply", ReadFileBytes(casinoDir + "/casino.ply"));
  CasinoPlayerFile("casino.ply").Write(3, state.recordBefore);
  WriteFileBytes(casinoDir + "/vexmoor", "#!/bin/sh\ncp saved.ply casino.ply\ntouch casino-ran\n");
  ASSERT_EQ(chmod((casinoDir + "/vexmoor").c_str(), 0755), 0);

  DoorCall call;
  ASSERT_TRUE(TakeDropFile("INFO.1", call));
  CasinoTakesAnHour clock;
  DoorKit kit(clock, std::make_unique<ScriptedLine>(clock));
  SetUpDoorKit(kit, call, " Ember Wyvern Casino  V1.40");
  EXPECT_THROW(RunLauncher(kit, call), DoorSessionEnd);

  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3).dayNet, 200 - 1500);
  EXPECT_EQ(HostPlayerRecord(RecordFile(hostDir + "/player.dat", host_player_layout::kSize).Read(2))
                .goldInHand(),
            1200);
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            "old news\r\n" + Crlf(NewsLines("`@Morgana", -1500, 40000)));
  EXPECT_EQ(ReadTextLines(hostDir + "/INFO.1")[4], "37");
}

}  // namespace
