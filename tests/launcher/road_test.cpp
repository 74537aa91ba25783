// The whole road of one visit with the real programs: the stand-in host runs
// its list entry, the batch file written by the installation runs the
// launcher, the launcher runs the casino and settles the visit, and the host
// resumes. The caller is scripted over the standard streams (remote mode).
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/bytes.h"
#include "shared/casino_player.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

// A file of the game as the programs name it, found without regard to case.
std::string FileIn(const std::string& dir, const std::string& name) {
  return ReadFileBytes(ResolvePath(dir + "/" + name));
}
bool ExistsIn(const std::string& dir, const std::string& name) {
  return PathExists(ResolvePath(dir + "/" + name));
}

// A caller who picks the casino, passes the entrance and the title, leaves
// the floor at once and leaves the host.
std::vector<CallerStep> LeavesAtOnce() {
  return {{"Your choice: ", "1"},
          {"Press a key", " "},
          {"Smash a key", " "},
          {"Your Command", "Q"},
          {"Your choice: ", "q"}};
}

// A demo host game with the casino installed by the sysop utility from the
// installation package, as the sysop would do it.
class RoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    casino = host + "/ewcasino";
    ASSERT_EQ(SetUpCasinoHost(host), "");
    ASSERT_TRUE(ExistsIn(casino, "tarnlip"));
  }

  CasinoPlayer CasinoRecord(int recordNumber) {
    return CasinoPlayerFile(casino + "/casino.ply").Read(recordNumber);
  }

  // The caller's casino record as an earlier visit of the same host day left it.
  void PrepareEarlierVisit(int recordNumber, const CasinoPlayer& record) {
    CasinoPlayerFile(casino + "/casino.ply").Write(recordNumber, record);
  }

  static CasinoPlayer EarlierVisitOfMorgana() {
    CasinoPlayer p;
    p.playerName = "`@Morgana`2 the";  // the alias cut to 15
    p.goldInHand = 999;                // stale: the host has 25000 now
    p.goldInBank = 1;
    p.recordNumber = 2;
    p.playMinutesLeft = 15;
    p.sessionNet = 300;
    p.dayNet = 100;
    p.hostDay = 1207;  // the demo's host day: no daily reset
    p.level = 12;
    p.passThrough = -4;
    p.bbsMinutesLeft = 44;
    return p;
  }

  ProgramResult Visit(int node, int player, const std::vector<CallerStep>& steps) {
    return RunWithCaller("wyrmhold", {host, IntText(node), IntText(player), "--port", "1"}, host,
                         steps);
  }

  TempDir temp;
  std::string host, casino;
};

// The caller banks 5000 of her 25000 and leaves.
TEST_F(RoadTest, AVisitIsSettledWithTheHostGame) {
  const std::string playersBefore = FileIn(host, "player.dat");
  const std::string newsBefore = FileIn(host, "lognow.txt");

  ProgramResult r = Visit(1, 1,
                          {{"Your choice: ", "1"},
                           {"Press a key", " "},
                           {"Smash a key", " "},
                           {"Your Command", "V"},
                           {"Your command", "D"},
                           {"AMOUNT:", "5000\r"},
                           {"Your command", "R"},
                           {"Your Command", "Q"},
                           {"Your choice: ", "q"}});
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_NE(r.out.find("\r\n\r\nPlease wait while I load W.Y.R.M. back into memory\r\n"),
            std::string::npos);

  // The casino's record of the visit, folded into the day total.
  CasinoPlayer record = CasinoRecord(2);
  EXPECT_EQ(record.playerName, "`@Morgana`2 the");
  EXPECT_EQ(record.recordNumber, 2);
  EXPECT_EQ(record.goldInHand, 20000);
  EXPECT_EQ(record.goldInBank, 125000);
  EXPECT_EQ(record.passThrough, -4);
  EXPECT_EQ(record.sessionNet, 0);
  EXPECT_EQ(record.dayNet, 0);

  // The bridge put gold, bank and the kept value back: every other byte of
  // player.dat is as it was.
  HostPlayerRecord expected(Bytes(playersBefore.begin() + host_player_layout::kSize,
                                  playersBefore.begin() + 2 * host_player_layout::kSize));
  expected.setGoldInHand(20000);
  expected.setGoldInBank(125000);
  expected.setPassThrough(-4);
  std::string expectedPlayers = playersBefore;
  expectedPlayers.replace(host_player_layout::kSize, host_player_layout::kSize,
                          std::string(expected.bytes().begin(), expected.bytes().end()));
  EXPECT_EQ(FileIn(host, "player.dat"), expectedPlayers);

  EXPECT_EQ(FileIn(casino, "temp.1"),
            " 2\r\n`@Morgana`2 the\r\n 20000\r\n 125000\r\n 12\r\n-4\r\n");

  // The batch file's copy of the drop file is the host's INFO.1 as written.
  std::vector<std::string> info = ReadTextLines(ResolvePath(casino + "/INFO.1"));
  ASSERT_EQ(info.size(), 14u);
  EXPECT_EQ(info[5], "`@Morgana`2 the Red");
  EXPECT_EQ(FileIn(casino, "wyrmtmp.1"), Crlf(info));
  EXPECT_EQ(FileIn(host, "INFO.1"), Crlf(DropLinesWithTime(info, IntText(record.bbsMinutesLeft))));
  EXPECT_NEAR(record.bbsMinutesLeft, 60, 1);  // the minutes as the casino charged them

  EXPECT_EQ(FileIn(host, "lognow.txt"), newsBefore);  // nothing won or lost at the tables
  // The host shows the purse as player.dat now holds it.
  EXPECT_NE(
      r.out.find("Gold in hand: \x1b[0;32m\x1b[1;33m20000   \x1b[0;32m\x1b[0;32mGold in bank: "
                 "\x1b[0;32m\x1b[1;33m125000"),
      std::string::npos);
}

TEST_F(RoadTest, TheNewsOfTheDayIsPosted) {
  CasinoPlayer earlier = EarlierVisitOfMorgana();
  earlier.lotteryWon = 40000;
  earlier.lotteryPlayed = 1;
  PrepareEarlierVisit(2, earlier);
  const std::string newsBefore = FileIn(host, "lognow.txt");

  const std::string lottery =
      "  `9Casino News; `0`@Morgana`2 the Red`2 won `040,000 `2in the `$Lottery today!\r\n";
  ProgramResult r = Visit(1, 1, LeavesAtOnce());
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(FileIn(host, "lognow.txt"), newsBefore + lottery);

  // A second visit straight after leaves the record as the first did; it is
  // settled all the same, and the day's lottery win is posted again.
  r = Visit(1, 1, LeavesAtOnce());
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(FileIn(host, "lognow.txt"), newsBefore + lottery + lottery);
  CasinoPlayer record = CasinoRecord(2);
  EXPECT_EQ(record.dayNet, 100);  // this visit's sessionNet is 0
  EXPECT_EQ(record.goldInHand, 25000);
  // The host shows the news in its colours.
  EXPECT_NE(r.out.find("\x1b[1;33mLottery today!"), std::string::npos);
}

// The line closes while the entrance picture is shown: after the casino's
// first save, which the visit is settled from.
TEST_F(RoadTest, AVisitCutAfterTheFirstSaveIsSettledFromIt) {
  PrepareEarlierVisit(2, EarlierVisitOfMorgana());
  const std::string playersBefore = FileIn(host, "player.dat");
  const std::string newsBefore = FileIn(host, "lognow.txt");

  ProgramResult r = RunProgram("wyrmhold", {host, "1", "1", "--port", "1"}, host, "1");
  ASSERT_FALSE(r.timedOut);

  CasinoPlayer record = CasinoRecord(2);
  EXPECT_EQ(record.sessionNet, 0);
  EXPECT_EQ(record.dayNet, 100);
  EXPECT_EQ(record.goldInHand, 25000);
  EXPECT_EQ(FileIn(casino, "temp.1"),
            " 2\r\n`@Morgana`2 the\r\n 25000\r\n 120000\r\n 12\r\n-4\r\n");
  EXPECT_EQ(FileIn(host, "player.dat"), playersBefore);  // not the stale 999
  EXPECT_EQ(FileIn(host, "lognow.txt"), newsBefore);     // not the earlier 300
  std::vector<std::string> info = ReadTextLines(ResolvePath(casino + "/INFO.1"));
  EXPECT_EQ(FileIn(host, "INFO.1"), Crlf(DropLinesWithTime(info, IntText(record.bbsMinutesLeft))));
  EXPECT_TRUE(ExistsIn(casino, "wyrmtmp.1"));
}

// The bridge is missing, so the casino cannot fetch the host values and ends
// before its first save: the earlier visit's record must not be settled again.
TEST_F(RoadTest, AVisitCutBeforeTheFirstSaveIsNotSettled) {
  ASSERT_EQ(unlink((casino + "/pelvan").c_str()), 0);
  PrepareEarlierVisit(2, EarlierVisitOfMorgana());
  const std::string casinoPlayersBefore = FileIn(casino, "casino.ply");
  const std::string playersBefore = FileIn(host, "player.dat");
  const std::string newsBefore = FileIn(host, "lognow.txt");

  ProgramResult r = Visit(1, 1, {{"Your choice: ", "1"}, {"Your choice: ", "q"}});
  ASSERT_FALSE(r.timedOut) << r.out << r.err;

  EXPECT_EQ(FileIn(casino, "casino.ply"), casinoPlayersBefore);
  EXPECT_EQ(FileIn(host, "player.dat"), playersBefore);
  EXPECT_EQ(FileIn(host, "lognow.txt"), newsBefore);
  EXPECT_EQ(FileIn(host, "INFO.1"), FileIn(casino, "INFO.1"));
  EXPECT_FALSE(ExistsIn(casino, "wyrmtmp.1"));
  EXPECT_FALSE(ExistsIn(casino, "temp.1"));
}

// Eight nodes in one casino directory at once, each caller with a character
// of their own: every record is right and no node's files reach another,
// also between nodes whose numbers end in the same digit.
TEST_F(RoadTest, EightNodesAtOnceKeepTheirOwnFiles) {
  constexpr int kNodes = 8;
  const int nodeNumbers[kNodes] = {1, 2, 3, 4, 5, 12, 22, 32};
  {
    RecordFile players(host + "/player.dat", host_player_layout::kSize);
    for (int i = 0; i < kNodes; ++i) {
      HostPlayerRecord p(players.Read(i));
      p.setHostName("Player" + IntText(i));
      p.setGoldInHand(1000 * (i + 1));
      p.setGoldInBank(7 * (i + 1));
      p.setPassThrough(static_cast<int16_t>(i - 3));
      p.setLevel(static_cast<int16_t>(i + 1));
      p.setDayMarker(1207);
      players.Write(i, p.bytes());
    }
  }
  const std::string playersBefore = FileIn(host, "player.dat");

  std::vector<ProgramResult> results(kNodes);
  std::vector<std::thread> callers;
  for (int player = 0; player < kNodes; ++player)
    callers.emplace_back([&, player] {
      const int k = player + 1;
      // Each caller banks an amount of their own.
      results[player] = Visit(nodeNumbers[player], player,
                              {{"Your choice: ", "1"},
                               {"Press a key", " "},
                               {"Smash a key", " "},
                               {"Your Command", "V"},
                               {"Your command", "D"},
                               {"AMOUNT:", IntText(100 * k) + "\r"},
                               {"Your command", "R"},
                               {"Your Command", "Q"},
                               {"Your choice: ", "q"}});
    });
  for (std::thread& t : callers) t.join();

  for (int player = 0; player < kNodes; ++player) {
    const int k = player + 1;
    const int node = nodeNumbers[player];
    SCOPED_TRACE(node);
    ASSERT_FALSE(results[player].timedOut) << results[player].out << results[player].err;
    CasinoPlayer record = CasinoRecord(player + 1);
    EXPECT_EQ(record.playerName,
              FitText("Player" + IntText(player), casino_player_layout::kPlayerNameLength));
    EXPECT_EQ(record.recordNumber, player + 1);
    EXPECT_EQ(record.goldInHand, 900 * k);
    EXPECT_EQ(record.goldInBank, 107 * k);
    EXPECT_EQ(record.passThrough, player - 3);

    const std::string n = IntText(node);
    EXPECT_EQ(
        FileIn(casino, "temp." + n),
        Crlf({SignedText(player + 1),
              FitText("Player" + IntText(player), casino_player_layout::kPlayerNameLength),
              SignedText(900 * k), SignedText(107 * k), SignedText(k), SignedText(player - 3)}));
    std::vector<std::string> info = ReadTextLines(ResolvePath(casino + "/INFO." + n));
    ASSERT_EQ(info.size(), 14u);
    EXPECT_EQ(info[0], IntText(player));
    EXPECT_EQ(info[5], "Player" + IntText(player));
    EXPECT_EQ(FileIn(casino, "wyrmtmp." + n), Crlf(info));
    EXPECT_EQ(ReadTextLines(ResolvePath(host + "/INFO." + n))[0], IntText(player));
  }
  // Each caller's gold went back to their own record and nowhere else.
  std::string expectedPlayers = playersBefore;
  for (int i = 0; i < kNodes; ++i) {
    const size_t at = i * host_player_layout::kSize;
    HostPlayerRecord p(
        Bytes(playersBefore.begin() + at, playersBefore.begin() + at + host_player_layout::kSize));
    p.setGoldInHand(900 * (i + 1));
    p.setGoldInBank(107 * (i + 1));
    expectedPlayers.replace(at, host_player_layout::kSize,
                            std::string(p.bytes().begin(), p.bytes().end()));
  }
  EXPECT_EQ(FileIn(host, "player.dat"), expectedPlayers);
  EXPECT_EQ(FileIn(casino, "casino.ply").size(), kNodes * casino_player_layout::kSize);
}

// The local console: the sysop plays on a real terminal, tmux's.
class LocalScreen {
 public:
  explicit LocalScreen(const std::string& command) {
    socket_ = "ewc-road-" + IntText(getpid());
    Tmux({"new-session", "-d", "-s", "road", "-x", "80", "-y", "25", command});
    Tmux({"set-option", "-t", "road", "remain-on-exit", "on"});
  }
  ~LocalScreen() { Tmux({"kill-server"}); }

  static bool Available() { return PathExists("/usr/bin/tmux"); }

  std::string Screen() { return Tmux({"capture-pane", "-p", "-t", "road"}).out; }
  // Waits (at most ten seconds) until the screen shows the text.
  bool Shows(const std::string& text) {
    for (int i = 0; i < 200; ++i) {
      if (Screen().find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Type(const std::string& keys) { Tmux({"send-keys", "-t", "road", "-l", keys}); }

 private:
  ProgramResult Tmux(std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket_});
    return RunProgram("/usr/bin/tmux", args, "/");
  }
  std::string socket_;
};

TEST_F(RoadTest, ALocalVisitOnTheConsole) {
  if (!LocalScreen::Available()) GTEST_SKIP() << "tmux is not installed";
  LocalScreen screen(BinDir() + "/wyrmhold " + host + " 1 1 --local");
  ASSERT_TRUE(screen.Shows("Your choice:")) << screen.Screen();
  EXPECT_NE(screen.Screen().find("(1) Ember Wyvern Casino"), std::string::npos);
  screen.Type("1");
  ASSERT_TRUE(screen.Shows("Press a key")) << screen.Screen();
  EXPECT_NE(screen.Screen().find("C  A  S  I  N  O"), std::string::npos);
  screen.Type(" ");
  ASSERT_TRUE(screen.Shows("Smash a key")) << screen.Screen();
  screen.Type(" ");
  ASSERT_TRUE(screen.Shows("Your Command")) << screen.Screen();
  screen.Type("Q");
  ASSERT_TRUE(screen.Shows("Welcome back")) << screen.Screen();
  std::string back = screen.Screen();
  EXPECT_NE(back.find("Welcome back, Morgana the Red."), std::string::npos) << back;
  EXPECT_NE(back.find("Gold in hand: 25000   Gold in bank: 120000"), std::string::npos) << back;
  screen.Type("q");
  ASSERT_TRUE(screen.Shows("Farewell.")) << screen.Screen();

  EXPECT_EQ(CasinoRecord(2).recordNumber, 2);
  EXPECT_EQ(ReadTextLines(ResolvePath(host + "/INFO.1"))[8], "COM0");
  EXPECT_TRUE(ExistsIn(casino, "wyrmtmp.1"));
}

}  // namespace
