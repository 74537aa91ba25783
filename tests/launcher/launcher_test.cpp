// The launcher's own operations: the news amount and lines, the drop-file
// copies, settling a visit and finishing one an earlier launcher left owed,
// on real files in a temporary directory.
#include "launcher/launcher.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "door/door_setup.h"
#include "door/drop_file.h"
#include "kit/caller_line.h"
#include "kit/door_kit.h"
#include "launcher/settlement_journal.h"
#include "platform/clock.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/exchange_file.h"
#include "shared/host_player.h"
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

std::vector<std::string> InfoLines() {
  std::vector<std::string> lines = Numbered(14);
  lines[0] = "2";
  lines[4] = "60";
  return lines;
}

const std::string kOldNews = "old news\r\n";

// A casino directory and a host directory, with the working directory in the
// casino one for as long as the test runs. The caller is host player 2 (so
// CASINO.PLY record 3) on node 1.
class SettleVisitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    casinoDir = temp / "ewcasino";
    hostDir = temp / "host";
    ASSERT_EQ(mkdir(casinoDir.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(hostDir.c_str(), 0755), 0);
    inCasino.emplace(casinoDir);
    clock.SetDate("2024-05-06");
    clock.SetTimeOfDay("12:34:56");

    state.call.dropFilePath = "INFO.1";
    state.call.minutesLeft = "60";
    state.call.gameAlias = "`@Morgana";
    state.nodeNumber = 1;
    state.hostDir = hostDir;
    state.hostPlayerNumber = 2;
    state.recordNumber = 3;
    // The host's player.dat, with player 2 holding what the casino starts from.
    WriteFileBytes(hostDir + "/player.dat", std::string(3 * host_player_layout::kSize, '\x11'));
    SetHostGold(kHostBefore);
  }

  // The real bridge, with player 2 holding `gold`.
  void InstallBridge(const HostGold& gold = kHostBefore) {
    WriteFileBytes(casinoDir + "/pelvan", ReadFileBytes(BinDir() + "/pelvan"));
    ASSERT_EQ(chmod((casinoDir + "/pelvan").c_str(), 0755), 0);
    SetHostGold(gold);
  }

  void SetHostGold(const HostGold& gold) {
    RecordFile players(hostDir + "/player.dat", host_player_layout::kSize);
    HostPlayerRecord record(players.Read(2));
    record.setGoldInHand(gold.goldInHand);
    record.setGoldInBank(gold.goldInBank);
    record.setPassThrough(gold.passThrough);
    players.Write(2, record.bytes());
  }

  HostGold HostGoldNow() {
    HostPlayerRecord record(RecordFile(hostDir + "/player.dat", host_player_layout::kSize).Read(2));
    return HostGold{record.goldInHand(), record.goldInBank(), record.passThrough()};
  }

  // The drop file as the batch file copied it, the visit opened, the Form A
  // the casino's bridge run left and the caller's record as it saved it.
  void PrepareVisit(const std::vector<std::string>& dropLines, const CasinoPlayer& saved) {
    state.dropLines = dropLines;
    WriteFileBytes(casinoDir + "/INFO.1", Crlf(dropLines));
    WriteFileBytes(hostDir + "/INFO.1", Crlf(dropLines));
    WriteFileBytes(hostDir + "/lognow.txt", kOldNews);
    CasinoPlayer before = saved;
    before.sessionNet = 999;  // the previous visit's result
    CasinoPlayerFile("casino.ply").Write(3, before);
    ASSERT_TRUE(OpenVisit(state));
    WriteFormA("temp.1",
               ExchangeFormA{"2", "Morgana", kHostBefore.goldInHand, kHostBefore.goldInBank, 12,
                             kHostBefore.passThrough, 0, 1207});
    CasinoPlayerFile("casino.ply").Write(3, saved);
  }

  CommandRunner Recorder(int status = 0) {
    return [this, status](std::string_view command) {
      commands.emplace_back(command);
      return status;
    };
  }

  // Records each command, then runs it.
  CommandRunner Running() {
    return [this](std::string_view command) {
      commands.emplace_back(command);
      return RunCommand(command);
    };
  }

  SettleResult Settle(const CommandRunner& runBridge) {
    return SettleVisit(state, ended, runBridge, clock);
  }

  std::string Log() { return PathExists("ewcasino.log") ? ReadFileBytes("ewcasino.log") : ""; }

  static constexpr HostGold kHostBefore{1000, 7, -9};

  static CasinoPlayer Saved() {
    CasinoPlayer p;
    p.playerName = "`@Morgana      ";
    p.goldInHand = 1200;
    p.goldInBank = -5;
    p.recordNumber = 3;
    p.sessionNet = -1500;
    p.dayNet = 200;
    p.lotteryWon = 40000;
    p.passThrough = -9;
    p.level = 12;
    p.bbsMinutesLeft = 37;
    return p;
  }

  static CasinoPlayer Folded() {
    CasinoPlayer p = Saved();
    p.dayNet = 200 - 1500;
    return p;
  }

  TempDir temp;
  std::string casinoDir, hostDir;
  std::optional<ScopedWorkingDirectory> inCasino;
  ManualClock clock;
  LauncherState state;
  SessionEnd ended = SessionEnd::kLeft;
  std::vector<std::string> commands;
};

const std::string kSettledLine =
    "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended left gold 1000+7 -> 1200+-5 net "
    "188\r\n";

// The gold goes back before anything records the visit's result: when the
// bridge runs, dayNet is not folded and no news is posted yet.
TEST_F(SettleVisitTest, SettlesASavedVisitGoldFirst) {
  PrepareVisit(InfoLines(), Saved());
  std::optional<CasinoPlayer> recordAtBridge;
  std::string newsAtBridge;
  std::optional<SettlementJournal> journalAtBridge;
  ASSERT_EQ(Settle([&](std::string_view command) {
              commands.emplace_back(command);
              recordAtBridge = CasinoPlayerFile("casino.ply").Read(3);
              newsAtBridge = ReadFileBytes(hostDir + "/lognow.txt");
              journalAtBridge = ReadJournal(3);
              return 0;
            }),
            SettleResult::kSettled);

  EXPECT_EQ(recordAtBridge, Saved());
  EXPECT_EQ(newsAtBridge, kOldNews);
  ASSERT_TRUE(journalAtBridge);
  EXPECT_EQ(journalAtBridge->stage, SettlementJournal::Stage::kSettling);
  EXPECT_EQ(journalAtBridge->saved, Saved());
  EXPECT_EQ(journalAtBridge->hostBefore, kHostBefore);
  EXPECT_EQ(journalAtBridge->newsOffset, static_cast<int64_t>(kOldNews.size()));
  EXPECT_FALSE(journalAtBridge->goldBack || journalAtBridge->dayNetFolded ||
               journalAtBridge->newsPosted || journalAtBridge->logged);

  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply").size(), 3u * 61);
  EXPECT_EQ(ReadFileBytes(casinoDir + "/wyrmtmp.1"), Crlf(InfoLines()));
  EXPECT_EQ(ReadFileBytes(casinoDir + "/temp.1"),
            " 3\r\n`@Morgana      \r\n 1200\r\n-5\r\n 12\r\n-9\r\n");
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "Pelvan Write 2 temp.1 " + hostDir + "/player.dat");
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            kOldNews + Crlf(NewsLines("`@Morgana", -1500, 40000)));

  std::vector<std::string> hostDrop = InfoLines();
  hostDrop[4] = "37";
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(hostDrop));
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
  EXPECT_EQ(Log(), kSettledLine);
  EXPECT_EQ(ended, SessionEnd::kLeft);
}

// The hand-back through the real bridge: only the three fields it carries
// change, in the caller's record only.
TEST_F(SettleVisitTest, HandsTheGoldBackThroughTheBridge) {
  InstallBridge();
  std::string hostPlayers;
  for (int i = 0; i < 3 * static_cast<int>(host_player_layout::kSize); ++i)
    hostPlayers += static_cast<char>(i * 13 + 5);
  WriteFileBytes(hostDir + "/player.dat", hostPlayers);
  PrepareVisit(InfoLines(), Saved());

  ASSERT_EQ(Settle(Running()), SettleResult::kSettled);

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

// A bridge that fails leaves dayNet and the news owed, with the journal saying
// so; the host still gets its drop file back. The next visit sends the gold
// and finishes the rest, each once.
TEST_F(SettleVisitTest, ABridgeFailureIsFinishedByTheNextVisit) {
  InstallBridge();
  PrepareVisit(InfoLines(), Saved());
  const std::string playersBefore = ReadFileBytes(hostDir + "/player.dat");

  EXPECT_EQ(Settle(Recorder(1)), SettleResult::kOwed);
  EXPECT_EQ(ended, SessionEnd::kError);
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Saved());
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"), kOldNews);
  EXPECT_EQ(ReadFileBytes(hostDir + "/player.dat"), playersBefore);
  std::optional<SettlementJournal> journal = ReadJournal(3);
  ASSERT_TRUE(journal);
  EXPECT_FALSE(journal->goldBack || journal->dayNetFolded || journal->newsPosted);
  EXPECT_TRUE(journal->logged);
  std::vector<std::string> hostDrop = InfoLines();
  hostDrop[4] = "37";
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(hostDrop));
  EXPECT_TRUE(PathExists(casinoDir + "/wyrmtmp.1"));
  const std::string failedLine =
      "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 1000+7 -> 1200+-5 net "
      "188\r\n";
  EXPECT_EQ(Log(), failedLine);

  // The failed run changed nothing, so the send is taken back: the next
  // visit, on node 4, applies the change to the host's gold as it is then.
  EXPECT_FALSE(journal->sending);
  commands.clear();
  state.nodeNumber = 4;
  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
  ASSERT_EQ(commands.size(), 1u);
  EXPECT_EQ(commands[0], "Pelvan Write 2 temp.4 " + hostDir + "/player.dat");
  EXPECT_EQ(HostGoldNow(), (HostGold{1200, -5, -9}));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            kOldNews + Crlf(NewsLines("`@Morgana", -1500, 40000)));
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
  EXPECT_EQ(Log(), failedLine);  // one line per visit

  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kNothingOwed);
}

// A news log that cannot be written, on a visit whose bridge failed too: the
// next visit sends the gold and folds the day total and notes both as done,
// so that the one after it only posts the news.
TEST_F(SettleVisitTest, ANewsLogThatCannotBeWrittenLeavesOnlyTheNewsOwed) {
  InstallBridge();
  PrepareVisit(InfoLines(), Saved());
  const std::string news = hostDir + "/lognow.txt";
  ASSERT_EQ(std::remove(news.c_str()), 0);
  ASSERT_EQ(mkdir(news.c_str(), 0755), 0);
  EXPECT_EQ(Settle(Recorder(1)), SettleResult::kOwed);

  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kOwed);
  EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  std::optional<SettlementJournal> journal = ReadJournal(3);
  ASSERT_TRUE(journal);
  EXPECT_TRUE(journal->goldBack && journal->dayNetFolded && journal->logged);
  EXPECT_FALSE(journal->newsPosted);

  ASSERT_EQ(rmdir(news.c_str()), 0);
  WriteFileBytes(news, kOldNews);
  commands.clear();
  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  EXPECT_EQ(ReadFileBytes(news), kOldNews + Crlf(NewsLines("`@Morgana", -1500, 40000)));
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
  EXPECT_EQ(Log(),
            "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 1000+7 -> "
            "1200+-5 net 188\r\n");
}

// Where a launcher can be stopped while settling, and what the files then
// hold: the journal as it was last noted and the steps' effects. Whatever the
// point, the next visit leaves the host's gold, the day total and the news
// exactly as one whole settlement would.
TEST_F(SettleVisitTest, EveryStopWhileSettlingIsFinishedOnce) {
  const struct {
    const char* point;
    bool noted[3];      // gold, daynet, news, as the journal says
    bool happened[4];   // what had in fact been done, the visit's log line last
    bool bridgeWrites;  // the next visit must still send the gold
  } cases[] = {
      {"settling noted", {false, false, false}, {false, false, false, false}, true},
      {"bridge wrote, not noted", {false, false, false}, {true, false, false, false}, false},
      {"gold noted", {true, false, false}, {true, false, false, false}, false},
      {"day total folded, not noted", {true, false, false}, {true, true, false, false}, false},
      {"day total noted", {true, true, false}, {true, true, false, false}, false},
      {"news posted, not noted", {true, true, false}, {true, true, true, false}, false},
      {"all noted, journal still there", {true, true, true}, {true, true, true, false}, false},
      {"line logged, journal still there", {true, true, true}, {true, true, true, true}, false},
  };
  // An earlier visit of the same figures logged before this one opened: its
  // line is not this visit's.
  const std::string earlierLine = kSettledLine;
  const std::string resumedLine =
      "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 1000+7 -> 1200+-5 net "
      "188\r\n";
  for (const auto& c : cases) {
    SCOPED_TRACE(c.point);
    commands.clear();
    InstallBridge();
    WriteFileBytes(casinoDir + "/ewcasino.log", earlierLine);
    PrepareVisit(InfoLines(), Saved());
    SettlementJournal journal = *ReadJournal(3);
    journal.stage = SettlementJournal::Stage::kSettling;
    journal.saved = Saved();
    journal.hostBefore = kHostBefore;
    journal.sending = HostSend{kHostBefore, HostGoldOf(Saved())};
    journal.newsOffset = static_cast<int64_t>(kOldNews.size());
    journal.goldBack = c.noted[0];
    journal.dayNetFolded = c.noted[1];
    journal.newsPosted = c.noted[2];
    WriteJournal(3, journal);
    if (c.happened[0]) SetHostGold(HostGoldOf(Saved()));
    if (c.happened[1]) CasinoPlayerFile("casino.ply").Write(3, Folded());
    // Another node's news lands after this visit's, as it may.
    if (c.happened[2])
      AppendTextLines(hostDir + "/lognow.txt", NewsLines("`@Morgana", -1500, 40000));
    AppendTextLines(hostDir + "/lognow.txt", {"other node"});
    // Another node's visit and a refusal with the same figures are logged meanwhile.
    AppendTextLines("ewcasino.log",
                    {"2024-05-06 12:34:56 node 2 player 2 \"`@Morgana\" ended left gold 1000+7 -> "
                     "1200+-5 net 188",
                     "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended busy gold 1000+7 -> "
                     "1200+-5 net 188"});
    const std::string othersLines = ReadFileBytes("ewcasino.log").substr(earlierLine.size());
    if (c.happened[3]) WriteFileBytes("ewcasino.log", earlierLine + kSettledLine + othersLines);

    EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
    EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
    EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
    const std::string news = Crlf(NewsLines("`@Morgana", -1500, 40000));
    EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"), c.happened[2]
                                                          ? kOldNews + news + "other node\r\n"
                                                          : kOldNews + "other node\r\n" + news);
    EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
    const bool wrote = !commands.empty() && commands.back().rfind("Pelvan Write", 0) == 0;
    EXPECT_EQ(wrote, c.bridgeWrites);
    EXPECT_EQ(Log(), c.happened[3] ? earlierLine + kSettledLine + othersLines
                                   : earlierLine + othersLines + resumedLine);
    if (c.noted[0]) {
      EXPECT_TRUE(commands.empty());
    }
  }
}

// A journal still open: the launcher stopped before it saw the casino end.
TEST_F(SettleVisitTest, AnOpenJournalIsSettledFromTheCasinosLastSave) {
  InstallBridge();
  PrepareVisit(InfoLines(), Saved());
  ASSERT_EQ(ReadJournal(3)->stage, SettlementJournal::Stage::kOpen);
  state.nodeNumber = 2;  // the next visit comes on another node

  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
  EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            kOldNews + Crlf(NewsLines("`@Morgana", -1500, 40000)));
  // The visit's own node and the host's gold the casino read there.
  EXPECT_EQ(Log(),
            "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 1000+7 -> 1200+-5 "
            "net 188\r\n");
  // The host's drop file is this visit's now; the earlier one's is not redone.
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(InfoLines()));
}

// The gold goes back by difference. A visit cut short before its gold went
// back, then the host gives the character 7777: the next visit keeps the
// 7777 and adds the visit's change (+200 in hand, -12 in bank). Once the
// send is noted, a host record holding neither what the send found nor
// what it wrote has moved on since the bridge wrote, and is left as it is.
TEST_F(SettleVisitTest, TheGoldGoesBackByDifference) {
  InstallBridge();
  PrepareVisit(InfoLines(), Saved());
  SetHostGold(HostGold{7777, 7, 3});
  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
  EXPECT_EQ(HostGoldNow(), (HostGold{7977, -5, 3}));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
  // The log's figures are the host's, before and after the settlement.
  EXPECT_EQ(Log(),
            "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 7777+7 -> "
            "7977+-5 net 188\r\n");

  commands.clear();
  PrepareVisit(InfoLines(), Saved());
  SettlementJournal journal = *ReadJournal(3);
  journal.stage = SettlementJournal::Stage::kSettling;
  journal.saved = Saved();
  journal.sending = HostSend{kHostBefore, HostGoldOf(Saved())};
  WriteJournal(3, journal);
  SetHostGold(HostGold{5555, 7, -9});
  EXPECT_EQ(FinishEarlierVisit(state, Running(), clock), SettleResult::kSettled);
  EXPECT_EQ(HostGoldNow(), (HostGold{5555, 7, -9}));
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), Folded());
}

TEST_F(SettleVisitTest, LeavesAVisitTheCasinoNeverSavedAlone) {
  PrepareVisit(InfoLines(), Saved());
  CasinoPlayerFile("casino.ply").Write(3, ReadJournal(3)->left);
  const CasinoPlayer before = ReadJournal(3)->before;
  std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");
  std::remove((casinoDir + "/temp.1").c_str());

  ended = SessionEnd::kCarrier;
  EXPECT_EQ(Settle(Recorder()), SettleResult::kUnsaved);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), before);
  EXPECT_FALSE(PathExists(casinoDir + "/wyrmtmp.1"));
  EXPECT_FALSE(PathExists(casinoDir + "/temp.1"));
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"), kOldNews);
  EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(InfoLines()));
  EXPECT_EQ(Log(),
            "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended carrier gold 1200+-5 -> "
            "1200+-5 net 0\r\n");
}

// The launcher stopped after logging a visit the casino never saved, before
// its journal went: the next visit puts the record back and logs nothing more.
TEST_F(SettleVisitTest, AnUnsavedVisitAlreadyLoggedIsNotLoggedAgain) {
  PrepareVisit(InfoLines(), Saved());
  const SettlementJournal journal = *ReadJournal(3);
  CasinoPlayerFile("casino.ply").Write(3, journal.left);
  const std::string line =
      "2024-05-06 12:30:00 node 1 player 2 \"`@Morgana\" ended carrier gold 1200+-5 -> "
      "1200+-5 net 0\r\n";
  WriteFileBytes("ewcasino.log", line);

  EXPECT_EQ(FinishEarlierVisit(state, Recorder(), clock), SettleResult::kUnsaved);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(Log(), line);
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3), journal.before);
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));
}

// A record that already reads as the casino's first save writes it (sessionNet
// 0, its own number) is marked for the visit, so that a save that changes
// nothing else still counts and a visit without one leaves no trace; a
// journal still open over the marked record is the same unsaved visit.
TEST_F(SettleVisitTest, ARecordLikeAFreshSaveIsMarkedForTheVisit) {
  WriteFileBytes(casinoDir + "/INFO.1", Crlf(InfoLines()));
  state.dropLines = InfoLines();
  CasinoPlayer earlier = Saved();
  earlier.sessionNet = 0;
  CasinoPlayerFile("casino.ply").Write(3, earlier);
  const std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");

  ASSERT_TRUE(OpenVisit(state));
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3).sessionNet, 1);
  EXPECT_EQ(Settle(Recorder()), SettleResult::kUnsaved);  // the casino never saved
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_TRUE(commands.empty());

  ASSERT_TRUE(OpenVisit(state));
  EXPECT_EQ(FinishEarlierVisit(state, Recorder(), clock), SettleResult::kUnsaved);
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_FALSE(PathExists(casinoDir + "/settle.3"));

  ASSERT_TRUE(OpenVisit(state));
  CasinoPlayerFile("casino.ply").Write(3, earlier);  // a save that changes nothing
  EXPECT_EQ(Settle(Recorder()), SettleResult::kSettled);
  EXPECT_EQ(commands.size(), 1u);
}

TEST_F(SettleVisitTest, ANeverWrittenRecordIsNotSettled) {
  WriteFileBytes(casinoDir + "/INFO.1", Crlf(InfoLines()));
  state.dropLines = InfoLines();
  ASSERT_TRUE(OpenVisit(state));  // creates casino.ply empty, as the casino would
  EXPECT_EQ(Settle(Recorder()), SettleResult::kUnsaved);
  EXPECT_TRUE(commands.empty());
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), "");
  EXPECT_FALSE(PathExists(hostDir + "/INFO.1"));
}

// A journal the launcher cannot read keeps the character out until the sysop
// has looked: guessing could hand gold back twice.
TEST_F(SettleVisitTest, AJournalOfAnotherFormIsNotGuessedAt) {
  for (const std::string& bytes :
       {std::string("garbage\r\n"), Crlf(JournalLines(SettlementJournal{}))}) {
    WriteFileBytes(casinoDir + "/settle.3", bytes);
    EXPECT_EQ(FinishEarlierVisit(state, Recorder(), clock), SettleResult::kOwed);
    EXPECT_TRUE(commands.empty());
    EXPECT_EQ(ReadFileBytes(casinoDir + "/settle.3"), bytes);
  }
}

// A journal that cannot be written stops the visit before the casino runs,
// with the record as it was.
TEST_F(SettleVisitTest, NoCasinoWithoutAJournal) {
  CasinoPlayer earlier = Saved();
  earlier.sessionNet = 0;
  CasinoPlayerFile("casino.ply").Write(3, earlier);
  const std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");
  // A directory in the journal's place: nothing can be written there.
  ASSERT_EQ(mkdir((casinoDir + "/settle.3").c_str(), 0755), 0);
  EXPECT_FALSE(OpenVisit(state));
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_EQ(rmdir((casinoDir + "/settle.3").c_str()), 0);  // still empty
}

TEST_F(SettleVisitTest, ShortAndLongDropFilesAreWrittenBackAsFarAsTheyGo) {
  for (int count : {11, 20}) {
    SCOPED_TRACE(count);
    commands.clear();
    std::vector<std::string> lines = Numbered(count);
    lines[0] = "2";
    PrepareVisit(lines, Saved());
    ASSERT_EQ(Settle(Recorder()), SettleResult::kSettled);
    EXPECT_EQ(commands.size(), 1u);  // the gold still goes back

    std::vector<std::string> kept(lines.begin(), lines.begin() + std::min(count, 14));
    kept[4] = "60";
    EXPECT_EQ(ReadFileBytes(casinoDir + "/wyrmtmp.1"), Crlf(kept));
    kept[4] = "37";
    EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), Crlf(kept));
  }
}

// The bridge and the day total use the caller's record number from the drop
// file, never a number read back from the record.
TEST_F(SettleVisitTest, UsesOnlyTheDropFilesNameAndTheWholeNodeNumber) {
  ASSERT_EQ(mkdir((casinoDir + "/nodes").c_str(), 0755), 0);
  std::vector<std::string> lines = InfoLines();
  state.dropLines = lines;
  WriteFileBytes(casinoDir + "/nodes/INFO.12", Crlf(lines));
  WriteFileBytes(hostDir + "/info.12", Crlf(lines));
  state.call.dropFilePath = "NODES/INFO.12";
  state.nodeNumber = 12;
  ASSERT_TRUE(OpenVisit(state));
  CasinoPlayer saved = Saved();
  saved.recordNumber = 7;
  CasinoPlayerFile("casino.ply").Write(3, saved);

  ASSERT_EQ(Settle(Recorder()), SettleResult::kSettled);
  EXPECT_EQ(commands.at(0), "Pelvan Write 2 temp.12 " + hostDir + "/player.dat");
  EXPECT_EQ(ReadTextLines(casinoDir + "/temp.12").at(0), " 3");
  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3).dayNet, 200 - 1500);
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply").size(), 3u * 61);
  EXPECT_TRUE(PathExists(casinoDir + "/wyrmtmp.12"));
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

// The whole launcher run with a stand-in casino (a script), a kit on a
// scripted line and a clock of the test's: how each visit ends, its exit
// status and its line in the visit log, byte for byte.
class LauncherRunTest : public SettleVisitTest {
 protected:
  void SetUp() override {
    SettleVisitTest::SetUp();
    InstallBridge();
    WriteCasinoConfig("config.dat", {"Sysop", "BBS", "", "", "", hostDir, casinoDir});
    info = InfoLines();
    info[4] = "5";
    info[5] = "`@Morgana";
    info[8] = "COM1";
    WriteFileBytes(casinoDir + "/INFO.1", Crlf(info));
    WriteFileBytes(hostDir + "/INFO.1", Crlf(info));
    WriteFileBytes(hostDir + "/lognow.txt", kOldNews);
    CasinoPlayer earlier = Saved();
    earlier.sessionNet = 999;
    CasinoPlayerFile("casino.ply").Write(3, earlier);
    Bytes saved = EncodeCasinoPlayer(Saved());
    WriteFileBytes(casinoDir + "/saved.ply", std::string(saved.begin(), saved.end()));
  }

  // The casino's part, played by a script that saves the caller's record (or
  // not) and ends with `status`.
  void StandInCasino(int status, bool saves = true) {
    std::string script = "#!/bin/sh\n";
    if (saves) script += "dd if=saved.ply of=casino.ply bs=61 seek=2 conv=notrunc 2>/dev/null\n";
    script += "touch casino-ran\nexit " + std::to_string(status) + "\n";
    WriteFileBytes(casinoDir + "/vexmoor", script);
    ASSERT_EQ(chmod((casinoDir + "/vexmoor").c_str(), 0755), 0);
  }

  // The launcher's run; how it ended.
  SessionEnd Run(ManualClock& runClock) {
    DoorCall call;
    EXPECT_TRUE(TakeDropFile("INFO.1", call));
    auto line = std::make_unique<ScriptedLine>(runClock);
    ScriptedLine& caller = *line;
    DoorKit kit(runClock, std::move(line));
    SetUpDoorKit(kit, call, " Ember Wyvern Casino  V1.40");
    SessionEnd end = SessionEnd::kError;
    try {
      RunLauncher(kit, call, runClock);
      ADD_FAILURE() << "RunLauncher returned";
    } catch (const DoorSessionEnd& e) {
      end = e.end;
    }
    callerSaw = caller.output();
    return end;
  }
  SessionEnd Run() { return Run(clock); }

  std::vector<std::string> info;
  std::string callerSaw;  // what the caller's line received
};

TEST_F(LauncherRunTest, EachWayAVisitEndsIsLogged) {
  const struct {
    int casinoStatus;
    SessionEnd end;
    const char* how;
  } cases[] = {
      {0, SessionEnd::kLeft, "left"},     {20, SessionEnd::kTime, "time"},
      {21, SessionEnd::kIdle, "idle"},    {22, SessionEnd::kCarrier, "carrier"},
      {23, SessionEnd::kSysop, "sysop"},  {1, SessionEnd::kError, "error"},
      {137, SessionEnd::kError, "error"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.casinoStatus);
    std::remove("ewcasino.log");
    CasinoPlayer earlier = Saved();
    earlier.sessionNet = 999;
    CasinoPlayerFile("casino.ply").Write(3, earlier);
    SetHostGold(kHostBefore);
    // The casino's bridge run of this visit.
    WriteFormA("temp.1", ExchangeFormA{"2", "Morgana", 1000, 7, 12, -9, 0, 1207});
    StandInCasino(c.casinoStatus);
    EXPECT_EQ(Run(), c.end);
    EXPECT_EQ(Log(), "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended " +
                         std::string(c.how) + " gold 1000+7 -> 1200+-5 net 188\r\n");
    EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
  }
}

// The caller's time runs out while the casino plays; the kit ends the
// launcher at its first line afterwards, but only once the visit is settled,
// which the casino's own end names.
TEST_F(LauncherRunTest, SettlesAVisitWhoseTimeRanOutInTheCasino) {
  StandInCasino(0);
  CasinoTakesAnHour hour;
  hour.SetDate("2024-05-06");
  hour.SetTimeOfDay("12:34:56");
  EXPECT_EQ(Run(hour), SessionEnd::kLeft);

  EXPECT_EQ(CasinoPlayerFile("casino.ply").Read(3).dayNet, 200 - 1500);
  EXPECT_EQ(HostGoldNow(), HostGoldOf(Saved()));
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            kOldNews + Crlf(NewsLines("`@Morgana", -1500, 40000)));
  EXPECT_EQ(ReadTextLines(hostDir + "/INFO.1")[4], "37");
}

TEST_F(LauncherRunTest, AVisitTheCasinoNeverSavedIsLoggedUnchanged) {
  StandInCasino(1, false);
  const std::string playersBefore = ReadFileBytes(casinoDir + "/casino.ply");
  EXPECT_EQ(Run(), SessionEnd::kError);
  EXPECT_EQ(ReadFileBytes(casinoDir + "/casino.ply"), playersBefore);
  EXPECT_EQ(Log(),
            "2024-05-06 12:34:56 node 1 player 2 \"`@Morgana\" ended error gold 1200+-5 -> "
            "1200+-5 net 0\r\n");
}

// A drop file whose line 1 names no host player is refused before anything is
// written, with a message on the caller's line.
TEST_F(LauncherRunTest, ALineOneThatIsNoPlayerNumberIsRefused) {
  std::remove("casino.ply");
  const std::string hostInfo = ReadFileBytes(hostDir + "/INFO.1");
  const std::string hostPlayers = ReadFileBytes(hostDir + "/player.dat");
  for (const char* line : {"2.0", "2e0", "&H2", "-1", "1 victim.txt", "32767", ""}) {
    SCOPED_TRACE(line);
    info[0] = line;
    WriteFileBytes(casinoDir + "/INFO.1", Crlf(info));
    StandInCasino(0);
    std::remove("casino-ran");
    EXPECT_EQ(Run(), SessionEnd::kError);
    EXPECT_NE(callerSaw.find(
                  "The casino cannot tell which character you are; please tell the sysop.\r\n"),
              std::string::npos)
        << callerSaw;
    EXPECT_FALSE(PathExists("casino-ran"));
    EXPECT_FALSE(PathExists("casino.ply"));
    EXPECT_FALSE(PathExists("ewcasino.log"));
    EXPECT_FALSE(PathExists("victim.txt"));
    EXPECT_FALSE(PathExists("wyrmtmp.1"));
    EXPECT_EQ(ReadFileBytes(hostDir + "/INFO.1"), hostInfo);
    EXPECT_EQ(ReadFileBytes(hostDir + "/player.dat"), hostPlayers);
  }
}

}  // namespace
