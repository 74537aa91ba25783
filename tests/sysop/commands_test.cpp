// quillby's commands run for real on a demo host game made by the stand-in
// host, with the casino installed from the installation package and visits
// played through the host on its caller lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "platform/record_lock.h"
#include "shared/casino_player.h"
#include "shared/settlement_journal.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"

namespace {

const std::string kEntry = "call ewcasino.bat info.*\r\n`0Ember `4Wyvern `0Casino \r\n";

struct HostFixture {
  TempDir root;
  std::string host = root / "wyrm";
  std::string casino = host + "/ewcasino";
  std::string package = EWC_PACKAGE_DIR;

  HostFixture() { EXPECT_EQ(RunProgram("wyrmhold", {"--setup", host}, root.path()).exitCode, 0); }

  ProgramResult Quillby(const std::vector<std::string>& args) const {
    return RunProgram(package + "/quillby", args, root.path(), "", 60000);
  }

  void Install() const {
    ProgramResult r = Quillby({"install", host});
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }
};

// A caller on node `node` as host player `player`, at the casino floor.
std::unique_ptr<LineCaller> CallerOnTheFloor(const HostFixture& f, int node, int player) {
  auto caller = std::make_unique<LineCaller>(
      LineCaller::Kind::kPipes, "wyrmhold",
      std::vector<std::string>{f.host, std::to_string(node), std::to_string(player), "--port",
                               std::to_string(node)},
      f.host);
  for (const auto& [text, keys] : std::vector<std::pair<std::string, std::string>>{
           {"Your choice: ", "1"}, {"Press a key", " "}, {"Smash a key", " "}}) {
    EXPECT_TRUE(caller->WaitFor(text)) << caller->output() << caller->errors();
    caller->Type(keys);
  }
  EXPECT_TRUE(caller->WaitFor("Your Command")) << caller->output() << caller->errors();
  return caller;
}

void LeaveTheCasino(LineCaller& caller) {
  caller.Type("Q");
  EXPECT_TRUE(caller.WaitFor("Your choice: ")) << caller.output();
  caller.Type("q");
  EXPECT_EQ(caller.WaitExit(), 0);
}

TEST(QuillbyWho, ShowsTheCharactersInTheCasinoOnTwoNodes) {
  HostFixture f;
  f.Install();
  ProgramResult none = f.Quillby({"who", f.host});
  EXPECT_EQ(none.exitCode, 0);
  EXPECT_EQ(none.out, "Nobody is in the casino.\n");

  auto roderick = CallerOnTheFloor(f, 1, 0);
  auto morgana = CallerOnTheFloor(f, 2, 1);
  ProgramResult r = f.Quillby({"who", f.host});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  const std::string since = "since \\d{4}-\\d\\d-\\d\\d \\d\\d:\\d\\d:\\d\\d";
  EXPECT_TRUE(
      std::regex_match(r.out, std::regex("node 1  Sir Roderick  " + since +
                                         "  gold 1500 in hand, 3000 in the bank\n"
                                         "node 2  Morgana the Red  " +
                                         since + "  gold 25000 in hand, 120000 in the bank\n")))
      << r.out;

  LeaveTheCasino(*roderick);
  LeaveTheCasino(*morgana);
  EXPECT_EQ(f.Quillby({"who", f.host}).out, "Nobody is in the casino.\n");
}

}  // namespace

namespace {

// Plays `steps` (text awaited, keys typed) on node `node` as host player
// `player`, from the host's menu into the casino and back out of the host.
void Visit(const HostFixture& f, int node, int player,
           const std::vector<std::pair<std::string, std::string>>& steps) {
  LineCaller caller(
      LineCaller::Kind::kPipes, "wyrmhold",
      {f.host, std::to_string(node), std::to_string(player), "--port", std::to_string(node)},
      f.host);
  std::vector<std::pair<std::string, std::string>> all = {
      {"Your choice: ", "1"}, {"Press a key", " "}, {"Smash a key", " "}};
  all.insert(all.end(), steps.begin(), steps.end());
  all.push_back({"Your Command", "Q"});
  all.push_back({"Your choice: ", "q"});
  for (const auto& [text, keys] : all) {
    ASSERT_TRUE(caller.WaitFor(text)) << text << "\n" << caller.output() << caller.errors();
    caller.Type(keys);
  }
  EXPECT_EQ(caller.WaitExit(), 0) << caller.errors();
}

// A Blackjack hand of `bet` that the caller stands on, then back to the floor.
std::vector<std::pair<std::string, std::string>> BlackjackHand(const std::string& bet) {
  return {{"Your Command", "B"},
          {"Your Command", "B"},
          {"to bet?", bet + "\r"},
          {")tand", "S"},
          {" for menu)", "L"}};
}

// A Draw Poker hand of `bet` drawn to without a discard, then back.
std::vector<std::pair<std::string, std::string>> PokerHand(const std::string& bet) {
  return {{"Your Command", "D"},
          {"Place your bet; ", bet + "\r"},
          {"tand Fat", "D"},
          {"eturn to Casino Floor", "R"}};
}

// Three visits with the cards of a fixed seed: two played, one banked.
void PlayThreeVisits(const HostFixture& f) {
  WriteFileBytes(f.casino + "/vexmoor", ReadFileBytes(EWC_FIXED_SEED_VEXMOOR));
  Visit(f, 1, 0, BlackjackHand("100"));
  Visit(
      f, 2, 1,
      {{"Your Command", "V"}, {"Your command", "D"}, {"AMOUNT:", "5000\r"}, {"Your command", "R"}});
  Visit(f, 1, 0, PokerHand("50"));
}

// The day the tests' logs are written for, and the days before it: the
// views are given it with --today, so no midnight between a visit and its
// view changes what they show.
const std::string kDay = "2026-03-14";
const std::string kDayBefore = "2026-03-13";
const std::string kWeekStart = "2026-03-08";
const std::string kEightDaysBefore = "2026-03-06";

// The log's lines of the visits played, the log rewritten with each dated
// `kDay`; the launcher's times of day and all after them stay.
std::vector<std::string> LogLinesOfTheDay(const HostFixture& f) {
  std::vector<std::string> lines;
  std::string log = ReadFileBytes(f.casino + "/ewcasino.log");
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(kDay + log.substr(at + kDay.size(), end - at - kDay.size()));
  std::string dated;
  for (const std::string& line : lines) dated += line + "\r\n";
  WriteFileBytes(f.casino + "/ewcasino.log", dated);
  return lines;
}

TEST(QuillbyReport, SumsTheDaysOfALogWrittenByRealVisits) {
  HostFixture f;
  f.Install();
  PlayThreeVisits(f);
  const std::vector<std::string> visits = LogLinesOfTheDay(f);
  ASSERT_EQ(visits.size(), 3u);
  ASSERT_TRUE(visits[0].ends_with(" net 100")) << visits[0];
  ASSERT_TRUE(visits[2].ends_with(" net -50")) << visits[2];
  const std::string& today = kDay;
  // Older days before the real visits, and lines that do not read: a number
  // too long, more after the net, a name without its closing quote.
  const std::string& old = kEightDaysBefore;
  const std::string older =
      old +
      " 10:00:00 node 3 player 4 \"Bo \\\"Lucky\\\" \\x01\" ended carrier gold 10+0 -> "
      "900+0 net 890\r\n" +
      old + " 11:00:00 node 3 player 5 \"Cy\" ended time gold 900+0 -> 10+0 net -890\r\n" +
      "not a visit\r\n" + std::string(5000, 'x') + "\r\n" + old +
      " 12:00:00 node 3 player 6 \"Dee\" ended left gold 1+0 -> 1+0 net 99999999999999999999\r\n" +
      old + " 12:00:00 node 3 player 6 \"Dee\" ended left gold 1+0 -> 1+0 net 5 and more\r\n" +
      old + " 12:00:00 node 3 player 6 \"Dee ended left gold 1+0 -> 1+0 net 5\r\n";
  WriteFileBytes(f.casino + "/ewcasino.log", older + ReadFileBytes(f.casino + "/ewcasino.log"));

  const std::string heading =
      "date        visits callers       won      lost     house  how they ended\n";
  const std::string todayLine = today + "       3       2       100        50       -50  left 3\n";
  ProgramResult week = f.Quillby({"report", f.host, "--today", kDay});
  EXPECT_EQ(week.exitCode, 0) << week.err;
  EXPECT_EQ(week.err, "");
  EXPECT_EQ(week.out, "Visits from " + kWeekStart + " to " + today + " (" + f.casino +
                          "/ewcasino.log)\n" + heading + todayLine + "Biggest wins:\n  " +
                          visits[0].substr(0, 19) + " node 1 \"Sir Roderick\" won 100\n" +
                          "Biggest losses:\n  " + visits[2].substr(0, 19) +
                          " node 1 \"Sir Roderick\" lost 50\n");

  ProgramResult nine = f.Quillby({"report", f.host, "--days", "9", "--today", kDay});
  EXPECT_EQ(nine.exitCode, 0) << nine.err;
  EXPECT_EQ(nine.out, "Visits from " + old + " to " + today + " (" + f.casino + "/ewcasino.log)\n" +
                          heading + old +
                          "       2       2       890       890         0  time 1, carrier 1\n" +
                          todayLine + "Biggest wins:\n  " + old +
                          " 10:00:00 node 3 \"Bo \\\"Lucky\\\" \\x01\" won 890\n  " +
                          visits[0].substr(0, 19) + " node 1 \"Sir Roderick\" won 100\n" +
                          "Biggest losses:\n  " + old + " 11:00:00 node 3 \"Cy\" lost 890\n  " +
                          visits[2].substr(0, 19) + " node 1 \"Sir Roderick\" lost 50\n");
}

TEST(QuillbyReport, RefusesWhatItCannotReport) {
  HostFixture f;
  f.Install();
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"report", f.host, "--days", "0"},
       "quillby: report --days 0: the number of days is a whole number from 1 up\n"},
      {{"report", f.host, "--days", "x"},
       "quillby: report --days x: the number of days is a whole number from 1 up\n"},
      {{"report", f.host, "--days"},
       "quillby: report --days needs a value: see quillby --help for the command's form\n"},
      {{"report", f.root.path()},
       "quillby: " + f.root.path() +
           " holds no installed casino (ewcasino/config.dat): install "
           "it with quillby install " +
           f.root.path() + "\n"},
      {{"report", f.host, "--today", "2026-02-29"},
       "quillby: report --today 2026-02-29: the day is a date written YYYY-MM-DD\n"},
      {{"report", f.host, "--today", "14.03.2026"},
       "quillby: report --today 14.03.2026: the day is a date written YYYY-MM-DD\n"},
      {{"report", f.host, "--today", "2026-3-14"},
       "quillby: report --today 2026-3-14: the day is a date written YYYY-MM-DD\n"},
      {{"report", f.host, "--today", "+026-03-14"},
       "quillby: report --today +026-03-14: the day is a date written YYYY-MM-DD\n"},
  };
  for (const Case& c : cases) {
    ProgramResult r = f.Quillby(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  // Without --today the day is the machine's: the one before or after the run.
  const auto localDate = [] {
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    char text[16];
    strftime(text, sizeof text, "%Y-%m-%d", &local);
    return std::string(text);
  };
  const std::string before = localDate();
  const std::string clocks = f.Quillby({"report", f.host, "--days", "1"}).out;
  const std::string after = localDate();
  const auto oneDay = [&f](const std::string& day) {
    return "Visits from " + day + " to " + day + " (" + f.casino +
           "/ewcasino.log)\nNo visits in these 1 days.\n";
  };
  EXPECT_TRUE(clocks == oneDay(before) || clocks == oneDay(after)) << clocks;

  // The days counted back across a month's, a leap day's and a year's end.
  const std::vector<std::pair<std::string, std::string>> spans = {{kDay, "2026-03-12"},
                                                                  {"2026-03-01", "2026-02-27"},
                                                                  {"2024-03-01", "2024-02-28"},
                                                                  {"2027-01-02", "2026-12-31"}};
  for (const auto& [today, first] : spans) {
    ProgramResult empty = f.Quillby({"report", f.host, "--days", "3", "--today", today});
    EXPECT_EQ(empty.exitCode, 0) << empty.err;
    EXPECT_EQ(empty.out, "Visits from " + first + " to " + today + " (" + f.casino +
                             "/ewcasino.log)\nNo visits in these 3 days.\n");
  }
}

// The visible columns of a bulletin line: its ANSI sequences aside.
size_t Columns(const std::string& line) {
  return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "").size();
}

TEST(QuillbyBulletin, HighRollersAndTheDaysWinsInAnsiAndAscii) {
  HostFixture f;
  f.Install();
  PlayThreeVisits(f);
  const std::string win = LogLinesOfTheDay(f)[0];
  const std::string time = win.substr(11, 5);
  const std::string file = f.root / "casino.ans";
  ProgramResult r = f.Quillby({"bulletin", f.host, file, "--today", kDay});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Wrote " + file + " (11 lines).\nWrote " + f.root / "casino.asc" + " (11 lines).\n");

  const std::string& today = kDay;
  const std::string heading =
      "  #  Name                        In hand       In the bank             Total";
  const std::string morgana =
      "  1  Morgana the Red               20000            125000            145000";
  const std::string roderick =
      "  2  Sir Roderick                   1550              3000              4550";
  const std::string title =
      "                    Ember Wyvern Casino  -  High Rollers                    ";
  const std::string won = "     " + time + "  Sir Roderick                    won ";
  const std::string ansi = "\x1b[0m\x1b[2J\x1b[H\x1b[1;33m\xC9" + std::string(76, '\xCD') +
                           "\xBB\r\n" + "\xBA\x1b[1;37m" + title + "\x1b[1;33m\xBA\r\n" + "\xC8" +
                           std::string(76, '\xCD') + "\xBC\r\n" + "\x1b[0;36m" + heading + "\r\n" +
                           "\x1b[0;35m" + std::string(78, '\xC4') + "\r\n" + "\x1b[1;33m" +
                           morgana + "\r\n" + "\x1b[0;32m" + roderick + "\r\n" + "\r\n" +
                           "\x1b[0;36m  Today's biggest wins (" + today + ")\r\n" + "\x1b[0;35m" +
                           std::string(78, '\xC4') + "\r\n" + "\x1b[0;32m" + won +
                           "\x1b[1;37m         100\x1b[0;32m" + " gold\x1b[0m\r\n";
  const std::string ascii = "+" + std::string(76, '=') + "+\r\n|" + title + "|\r\n+" +
                            std::string(76, '=') + "+\r\n" + heading + "\r\n" +
                            std::string(78, '-') + "\r\n" + morgana + "\r\n" + roderick +
                            "\r\n\r\n  Today's biggest wins (" + today + ")\r\n" +
                            std::string(78, '-') + "\r\n" + won + "         100 gold\r\n";
  EXPECT_EQ(ReadFileBytes(file), ansi);
  EXPECT_EQ(ReadFileBytes(f.root / "casino.asc"), ascii);
  EXPECT_EQ(ansi.size(), 839u);
  EXPECT_EQ(ascii.size(), 740u);
  // Fits a caller's 80 x 24 screen, with the BBS's prompt below it.
  size_t rows = 0;
  for (size_t at = 0, end; (end = ansi.find("\r\n", at)) != std::string::npos; at = end + 2) {
    ++rows;
    EXPECT_LT(Columns(ansi.substr(at, end - at)), 80u) << rows;
  }
  EXPECT_LE(rows, 23u);
}

TEST(QuillbyBulletin, FullTablesStayWithinTwentyThreeRows) {
  HostFixture f;
  f.Install();
  // Twelve players in CASINO.PLY and twelve wins today of other players,
  // names with codes and bytes outside ASCII: the eight richest and the five
  // biggest wins of today show, not a bigger one of the day before.
  std::string players, log;
  for (int n = 1; n <= 12; ++n) {
    CasinoPlayer player;
    player.playerName = ("`2Player\x82" + std::to_string(n) + "              ").substr(0, 15);
    player.goldInHand = n * 1000;
    player.recordNumber = static_cast<int16_t>(n);
    const Bytes record = EncodeCasinoPlayer(player);
    players.append(record.begin(), record.end());
    log += kDay + " 09:" + (n < 10 ? "0" : "") + std::to_string(n) + ":00 node 1 player " +
           std::to_string(100 + n) + " \"Winner\\x82" + std::to_string(n) +
           "\" ended left gold 0+0 -> " + std::to_string(n) + "+0 net " + std::to_string(n) +
           "\r\n";
  }
  log += kDayBefore +
         " 23:59:59 node 1 player 99 \"Yesterday\" ended left gold 0+0 -> 999+0 net 999\r\n";
  WriteFileBytes(f.casino + "/CASINO.PLY", players);
  WriteFileBytes(f.casino + "/ewcasino.log", log);
  ProgramResult r = f.Quillby({"bulletin", f.host, f.root / "b.ans", "--today", kDay});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  const std::string ascii = ReadFileBytes(f.root / "b.asc");
  const std::string ansi = ReadFileBytes(f.root / "b.ans");
  size_t rows = 0;
  for (size_t at = 0; (at = ascii.find("\r\n", at)) != std::string::npos; at += 2) ++rows;
  EXPECT_EQ(rows, 21u);  // 3 + 2 + 8 + 1 + 2 + 5
  EXPECT_NE(ascii.find("  1  Player?12"), std::string::npos);
  EXPECT_NE(ascii.find("  8  Player?5 "), std::string::npos);
  EXPECT_EQ(ascii.find("Player?4 "), std::string::npos);
  EXPECT_NE(ansi.find("  1  Player\x82"
                      "12"),
            std::string::npos);
  EXPECT_NE(ascii.find("09:12  Winner?12"), std::string::npos);
  EXPECT_NE(ascii.find("09:08  Winner?8 "), std::string::npos);
  EXPECT_EQ(ascii.find("Winner?7 "), std::string::npos);
  EXPECT_EQ(ascii.find("Yesterday"), std::string::npos);
  EXPECT_NE(ascii.find("Today's biggest wins (" + kDay + ")"), std::string::npos);
  for (unsigned char c : ascii) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
}

// The files of a casino in use that an installation or upgrade must keep.
const std::vector<std::string> kKeptFiles = {"config.dat", "ewcasino.cfg", "CASINO.PLY", "settle.3",
                                             "ewcasino.log"};

void WriteSysopsFiles(const HostFixture& f) {
  WriteFileBytes(f.casino + "/config.dat",
                 Crlf({"Ann", "Dragon BBS", "", "", "", f.host, f.casino}));
  WriteFileBytes(f.casino + "/ewcasino.cfg", std::string(36, '\x02'));
  WriteFileBytes(f.casino + "/CASINO.PLY", std::string(122, '\x03'));
  WriteFileBytes(f.casino + "/settle.3", "a journal\r\n");
  WriteFileBytes(f.casino + "/ewcasino.log", "a log\r\n");
}

TEST(QuillbyCommands, InstallThreeTimesKeepsOneEntryTheOptionsAndTheNames) {
  HostFixture f;
  ProgramResult first = f.Quillby({"install", f.host, "--sysop", "Ann", "--bbs", "Dragon BBS"});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  EXPECT_EQ(first.err, "");
  std::string copies;
  for (const char* file : {"vexmoor.exe", "readme.txt", "embrcas.ans"})
    copies += std::string("Copying ") + file + " to " + f.casino + "\n";
  copies += "Copying zendel.com to " + f.host + "\n";
  const std::string rest = "Copying pelvan.exe to " + f.casino + "\nCopying quillby.exe to " +
                           f.casino + "\nCopying tarnlip.exe to " + f.casino + "\n";
  EXPECT_EQ(first.out, "Creating " + f.casino + "\n" + copies + "Copying ewcasino.cfg to " +
                           f.casino + "\n" + rest +
                           "Appending 3rdParty.dat\nCreating Config.dat\nCreating "
                           "Ewcasino.bat\nInstallation Complete!\n");
  const std::string list = ReadFileBytes(f.host + "/3rdparty.dat");
  EXPECT_EQ(list.substr(list.size() - kEntry.size()), kEntry);
  WriteFileBytes(f.casino + "/ewcasino.cfg", std::string(36, '\x02'));  // the sysop's table
  for (int round = 2; round <= 3; ++round) {
    SCOPED_TRACE(round);
    WriteFileBytes(f.casino + "/vexmoor", "old");
    ProgramResult r = f.Quillby({"install", f.host});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(r.out,
              "Creating " + f.casino +
                  "\nDirectory already exists.\nKeeping your game options (ewcasino.cfg).\n" +
                  copies + rest +
                  "3rdParty.dat lists the casino already.\nCreating Config.dat\n"
                  "Creating Ewcasino.bat\nInstallation Complete!\n");
    EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), list);
    EXPECT_EQ(ReadFileBytes(f.casino + "/ewcasino.cfg"), std::string(36, '\x02'));
    EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"),
              Crlf({"Ann", "Dragon BBS", "", "", "", f.host, f.casino}));
    EXPECT_EQ(ReadFileBytes(f.casino + "/vexmoor"), ReadFileBytes(f.package + "/vexmoor"));
  }
  // The package's names fill in for a first installation; given ones win.
  HostFixture g;
  ASSERT_EQ(g.Quillby({"install", g.host + "/", "--bbs", "Wyvern's Den"}).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(g.casino + "/config.dat"),
            Crlf({"Sysop", "Wyvern's Den", "", "", "", g.host, g.casino}));
}

// A package's scripts run quillby as root: what it makes must belong to the
// host game's owner, or the BBS's doors could not write beside it.
TEST(QuillbyCommands, InstalledAsRootTheFilesBelongToTheHostsOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root";
  HostFixture f;
  const uid_t nobody = 65534;
  ASSERT_EQ(chown(f.host.c_str(), nobody, nobody), 0);
  f.Install();
  for (const std::string& path :
       {f.casino, f.casino + "/vexmoor", f.casino + "/config.dat", f.casino + "/ewcasino.cfg",
        f.host + "/ewcasino.bat", f.host + "/zendel"}) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    EXPECT_EQ(st.st_uid, nobody) << path;
    EXPECT_EQ(st.st_gid, nobody) << path;
  }
  struct stat list;
  ASSERT_EQ(stat((f.host + "/3rdparty.dat").c_str(), &list), 0);
  EXPECT_EQ(list.st_uid, 0u);  // the host's own file keeps its owner
}

TEST(QuillbyCommands, RefusalsSayWhatWhyAndWhatToDo) {
  HostFixture f;
  const std::string bare = f.root / "bare";
  mkdir(bare.c_str(), 0755);
  const std::string blanks = f.root / "my wyrm";
  struct Case {
    std::vector<std::string> args;
    std::string err;
  };
  const std::vector<Case> cases = {
      {{"install", bare},
       "quillby: " + bare + " holds no player.dat: is it the Wyrmhold directory?\n"},
      {{"install", f.root / "gone"},
       "quillby: An unexpected FATAL error has occurred.\nquillby: " + f.root / "gone" +
           ": No such file or directory: check the path (it must name the Wyrmhold directory or "
           "a file in it)\n"},
      {{"install", blanks},
       "quillby: " + blanks +
           ": the path holds blanks, which the batch file cannot quote: use a "
           "host directory without blanks\n"},
      {{"install", f.host, "--sysop"},
       "quillby: install --sysop needs a value: see quillby --help for the command's form\n"},
      {{"install", f.host, "--force"},
       "quillby: install does not take --force: see quillby --help for the command's form\n"},
      {{"install"}, "quillby: install takes HOSTDIR: see quillby --help for the command's form\n"},
      {{"upgrade", f.host},
       "quillby: " + f.host +
           " holds no installed casino (ewcasino/config.dat): install it with "
           "quillby install " +
           f.host + "\n"},
      {{"remove", bare, "extra"},
       "quillby: remove takes HOSTDIR: see quillby --help for the command's form\n"},
      {{"bulletin", f.host},
       "quillby: bulletin takes HOSTDIR FILE: see quillby --help for the "
       "command's form\n"},
      {{"play", f.host}, "quillby: there is no command play: see quillby --help\n"},
      {{"bulletin", f.host, f.root / "b.asc"},
       "quillby: " + f.root / "b.asc" + ": the bulletin's plain twin takes the name " +
           f.root / "b.asc" + ": give the bulletin another extension (.ans)\n"},
      {{"bulletin", f.host, f.root / "b.ans", "--today", "2026-13-01"},
       "quillby: bulletin --today 2026-13-01: the day is a date written YYYY-MM-DD\n"},
  };
  for (const Case& c : cases) {
    ProgramResult r = f.Quillby(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  EXPECT_EQ(DirectoryEntries(bare), std::set<std::string>{});
  EXPECT_FALSE(PathExists(f.casino));
}

TEST(QuillbyCommands, UpgradeRenewsTheProgramsAndTheArtOnly) {
  HostFixture f;
  f.Install();
  WriteSysopsFiles(f);
  WriteFileBytes(f.casino + "/readme.txt", "the sysop's notes");
  for (const char* program : {"vexmoor", "tarnlip", "pelvan", "quillby", "embrcas.ans"})
    WriteFileBytes(f.casino + "/" + program, "old");
  WriteFileBytes(f.host + "/zendel", "old");
  WriteFileBytes(f.host + "/ewcasino.bat", "the sysop's batch file");
  const std::string list = ReadFileBytes(f.host + "/3rdparty.dat");
  std::vector<std::string> kept;
  for (const std::string& file : kKeptFiles) kept.push_back(ReadFileBytes(f.casino + "/" + file));

  ProgramResult r = f.Quillby({"upgrade", f.host});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Copying vexmoor.exe to " + f.casino + "\nCopying embrcas.ans to " + f.casino +
                       "\nCopying zendel.com to " + f.host + "\nCopying pelvan.exe to " + f.casino +
                       "\nCopying quillby.exe to " + f.casino + "\nCopying tarnlip.exe to " +
                       f.casino +
                       "\nUpgrade complete: config.dat, ewcasino.cfg, CASINO.PLY, the journals "
                       "and the log are kept.\n");
  for (const char* program : {"vexmoor", "tarnlip", "pelvan", "quillby", "embrcas.ans"})
    EXPECT_EQ(ReadFileBytes(f.casino + "/" + program), ReadFileBytes(f.package + "/" + program))
        << program;
  EXPECT_EQ(ReadFileBytes(f.host + "/zendel"), ReadFileBytes(f.package + "/zendel"));
  for (size_t i = 0; i < kKeptFiles.size(); ++i)
    EXPECT_EQ(ReadFileBytes(f.casino + "/" + kKeptFiles[i]), kept[i]) << kKeptFiles[i];
  EXPECT_EQ(ReadFileBytes(f.casino + "/readme.txt"), "the sysop's notes");
  EXPECT_EQ(ReadFileBytes(f.host + "/ewcasino.bat"), "the sysop's batch file");
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), list);
}

TEST(QuillbyCommands, RemoveTakesTheEntryOutAndPurgeTheRest) {
  HostFixture f;
  f.Install();
  const std::string list = ReadFileBytes(f.host + "/3rdparty.dat");
  const std::string before = list.substr(0, list.size() - kEntry.size());
  ProgramResult r = f.Quillby({"remove", f.host});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Removed the casino from 3rdparty.dat.\n");
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), before);
  EXPECT_TRUE(PathExists(f.casino + "/vexmoor"));
  EXPECT_TRUE(PathExists(f.host + "/ewcasino.bat"));
  r = f.Quillby({"remove", f.host});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "3rdparty.dat does not list the casino: nothing to remove.\n");

  f.Install();
  r = f.Quillby({"remove", f.host, "--purge"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, "Removed the casino from 3rdparty.dat.\nRemoved " + f.casino +
                       " and all it held.\nRemoved " + f.host + "/ewcasino.bat.\nRemoved " +
                       f.host + "/zendel.\nRemoved " + f.host + "/uinstll.dat.\n");
  EXPECT_EQ(DirectoryEntries(f.host),
            (std::set<std::string>{"3rdparty.dat", "lognow.txt", "player.dat"}));
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), before);
}

// A purge while a visit is open would take the caller's gold with it.
TEST(QuillbyCommands, PurgeIsRefusedWhileAVisitIsOpen) {
  {
    HostFixture f;
    f.Install();
    auto caller = CallerOnTheFloor(f, 1, 0);  // holds the lock and has a journal
    ProgramResult r = f.Quillby({"remove", f.host, "--purge"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quillby: " + f.casino +
                         ": a visit is open (settle.1 is still open): purge once the caller has "
                         "left and the visit is settled; nothing was changed\n");
    EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat").find(kEntry) != std::string::npos, true);
    LeaveTheCasino(*caller);
    EXPECT_EQ(f.Quillby({"remove", f.host, "--purge"}).exitCode, 0);
    EXPECT_FALSE(PathExists(f.casino));
  }
  {
    // A lock alone (an orphaned door still running) is an open visit too.
    HostFixture f;
    f.Install();
    auto lock = RecordLock::TryLock(f.casino + "/CASINO.PLY", 61, 61);
    ASSERT_TRUE(lock.has_value());
    ProgramResult r = f.Quillby({"remove", f.host, "--purge"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.err, "quillby: " + f.casino +
                         ": a visit is open (record 2 of CASINO.PLY is locked by a visit): purge "
                         "once the caller has left and the visit is settled; nothing was "
                         "changed\n");
    EXPECT_TRUE(PathExists(f.casino + "/vexmoor"));
  }
}

// A journal no launcher holds, as a killed launcher leaves it, for Sir
// Roderick's record.
void WriteOwedJournal(const HostFixture& f, SettlementJournal::Stage stage) {
  SettlementJournal journal;
  journal.stage = stage;
  journal.nodeNumber = 2;
  journal.hostPlayerNumber = 0;
  journal.gameAlias = "Sir Roderick";
  std::string text;
  for (const std::string& line : JournalLines(journal)) text += line + "\r\n";
  WriteFileBytes(f.casino + "/settle.1", text);
  CasinoPlayer record;
  record.playerName = "Sir Roderick   ";
  record.recordNumber = 1;
  const Bytes bytes = EncodeCasinoPlayer(record);
  WriteFileBytes(f.casino + "/CASINO.PLY", std::string(bytes.begin(), bytes.end()));
}

std::string Ready(const HostFixture& f) {
  return "The casino in " + f.host + " is ready for callers (the Draw Poker table returns " +
         "99.5439%).\n";
}

TEST(QuillbyCheck, AGoodSetUpIsReady) {
  HostFixture f;
  f.Install();
  ProgramResult r = f.Quillby({"check", f.host});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out, Ready(f));
  // After real visits, with the files they leave, and for the BBS's user
  // once the game is that user's.
  Visit(f, 1, 0, {});
  if (geteuid() != 0) GTEST_SKIP() << "taking on another user's identity needs root";
  chmod(f.root.path().c_str(), 0755);
  ASSERT_EQ(RunProgram("/bin/chown", {"-R", "nobody", f.host}, f.root.path()).exitCode, 0);
  r = f.Quillby({"check", f.host, "--user", "nobody"});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out, Ready(f));
}

// Each fault on its own: one line that names it and says what to do.
TEST(QuillbyCheck, EachBrokenSetUpGivesOneLine) {
  struct Case {
    const char* what;
    std::function<void(const HostFixture&)> spoil;
    std::string line;  // HOST and CASINO stand for the folders
    std::vector<std::string> extra = {};
  };
  const std::vector<Case> cases = {
      {"the list entry twice",
       [](const HostFixture& f) {
         WriteFileBytes(f.host + "/3rdparty.dat", ReadFileBytes(f.host + "/3rdparty.dat") + kEntry);
       },
       "HOST/3rdparty.dat lists the casino 2 times: run quillby remove HOST, then quillby install "
       "HOST"},
      {"no list entry", [](const HostFixture& f) { WriteFileBytes(f.host + "/3rdparty.dat", ""); },
       "HOST/3rdparty.dat lists the casino 0 times: run quillby remove HOST, then quillby install "
       "HOST"},
      {"a batch file of another folder",
       [](const HostFixture& f) {
         WriteFileBytes(f.host + "/ewcasino.bat", Crlf({"@echo off", "cd /elsewhere"}));
       },
       "HOST/ewcasino.bat does not run the casino in CASINO: run quillby install HOST to write it "
       "again"},
      {"a program missing", [](const HostFixture& f) { unlink((f.casino + "/pelvan").c_str()); },
       "CASINO/pelvan is missing: run quillby upgrade HOST"},
      {"a program not executable",
       [](const HostFixture& f) { chmod((f.casino + "/tarnlip").c_str(), 0644); },
       "CASINO/tarnlip is not executable: run quillby upgrade HOST"},
      {"a program of another version",
       [](const HostFixture& f) {
         WriteFileBytes(f.host + "/zendel",
                        "#!/bin/sh\necho 'zendel (Ember Wyvern Casino) 0.9.0'\n");
         chmod((f.host + "/zendel").c_str(), 0755);
       },
       "HOST/zendel is version 0.9.0, not quillby's " EWC_VERSION ": run quillby upgrade HOST"},
      {"config.dat of another host",
       [](const HostFixture& f) {
         WriteFileBytes(f.casino + "/config.dat",
                        Crlf({"Sysop", "My BBS", "", "", "", "/old", "/old/ewcasino"}));
       },
       "CASINO/config.dat names /old and /old/ewcasino, not HOST and CASINO: run quillby install "
       "HOST"},
      {"a short options file",
       [](const HostFixture& f) { WriteFileBytes(f.casino + "/ewcasino.cfg", "short"); },
       "CASINO/ewcasino.cfg is 5 bytes, not a 36-byte options record: set the game options again "
       "with quillby (S) in CASINO"},
      {"a pay table that pays nothing",
       [](const HostFixture& f) {
         WriteFileBytes(f.casino + "/ewcasino.cfg", std::string(36, '\0'));
       },
       "CASINO/ewcasino.cfg holds a pay table or limits the casino cannot play by: open them with "
       "quillby (S) in CASINO, which brings them into range, and save"},
      {"a file writable by others",
       [](const HostFixture& f) { chmod((f.host + "/player.dat").c_str(), 0666); },
       "HOST/player.dat is writable by others: chmod o-w HOST/player.dat"},
      {"a per-node file that is no file",
       [](const HostFixture& f) { mkdir((f.casino + "/temp.2").c_str(), 0755); },
       "CASINO/temp.2 is not a file, and the node's visits cannot write it: remove it"},
      {"a stopped installation's copy",
       [](const HostFixture& f) { WriteFileBytes(f.casino + "/.vexmoor.quillby-new", "x"); },
       "CASINO/.vexmoor.quillby-new is left from a stopped installation: remove it"},
      {"player.dat in pieces",
       [](const HostFixture& f) { WriteFileBytes(f.host + "/player.dat", std::string(300, '\0')); },
       "HOST/player.dat is 300 bytes, not whole records of 236: restore it from the host game's "
       "backup"},
      {"a visit its launcher never settled",
       [](const HostFixture& f) { WriteOwedJournal(f, SettlementJournal::Stage::kOpen); },
       "CASINO/settle.1 is still open: host player 0 (\"Sir Roderick\", node 2) is kept out of "
       "the casino until the visit that ended without its settlement is put back; it is finished "
       "at that character's next visit (tarnlip's report on standard error says what stops it)"},
      {"a settlement stopped before the gold was back",
       [](const HostFixture& f) { WriteOwedJournal(f, SettlementJournal::Stage::kSettling); },
       "CASINO/settle.1 is still open: host player 0 (\"Sir Roderick\", node 2) is kept out of "
       "the casino until its gold is back in player.dat; it is finished at that character's next "
       "visit (tarnlip's report on standard error says what stops it)"},
  };
  for (const Case& c : cases) {
    HostFixture f;
    f.Install();
    c.spoil(f);
    std::string line = c.line;
    for (const auto& [name, value] :
         {std::pair<std::string, std::string>{"CASINO", f.casino}, {"HOST", f.host}})
      for (size_t at; (at = line.find(name)) != std::string::npos;)
        line.replace(at, name.size(), value);
    ProgramResult r = f.Quillby({"check", f.host});
    EXPECT_EQ(r.exitCode, 1) << c.what;
    EXPECT_EQ(r.out, "") << c.what;
    EXPECT_EQ(r.err, "quillby: " + line + "\nquillby: 1 problem found in " + f.host + ".\n")
        << c.what;
  }
}

// A journal created but never written out (a kill between its creation
// and its first write, a full disk) owes nothing: the character's next
// visit removes it and plays, so check must not call the character kept out.
TEST(QuillbyCheck, AJournalHoldingNoWholeCopyOwesNothing) {
  const struct {
    const char* what;
    size_t kept;  // bytes of the journal's first copy left in the file
  } cases[] = {{"empty", 0}, {"its first copy cut short", 40}};
  for (const auto& c : cases) {
    HostFixture f;
    f.Install();
    WriteOwedJournal(f, SettlementJournal::Stage::kOpen);
    WriteFileBytes(f.casino + "/settle.1", ReadFileBytes(f.casino + "/settle.1").substr(0, c.kept));
    ProgramResult r = f.Quillby({"check", f.host});
    EXPECT_EQ(r.exitCode, 0) << c.what << ": " << r.err;
    EXPECT_EQ(r.out, Ready(f)) << c.what;
    r = f.Quillby({"who", f.host});
    EXPECT_EQ(r.out, "Nobody is in the casino.\n") << c.what;
  }
  // A link in a journal's place keeps the character out, whatever it names.
  HostFixture f;
  f.Install();
  WriteOwedJournal(f, SettlementJournal::Stage::kOpen);
  WriteFileBytes(f.root.path() + "/empty", "");
  unlink((f.casino + "/settle.1").c_str());
  ASSERT_EQ(symlink((f.root.path() + "/empty").c_str(), (f.casino + "/settle.1").c_str()), 0);
  EXPECT_EQ(f.Quillby({"check", f.host}).exitCode, 1);
}

TEST(QuillbyCheck, TheBbsUserMustReachTheFiles) {
  if (geteuid() != 0) GTEST_SKIP() << "taking on another user's identity needs root";
  HostFixture f;
  f.Install();
  chmod(f.root.path().c_str(), 0755);
  ASSERT_EQ(RunProgram("/bin/chown", {"-R", "nobody", f.host}, f.root.path()).exitCode, 0);
  ASSERT_EQ(chown((f.host + "/player.dat").c_str(), 0, 0), 0);
  chmod((f.host + "/player.dat").c_str(), 0644);
  ProgramResult r = f.Quillby({"check", f.host, "--user", "nobody"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "quillby: nobody cannot read and write " + f.host +
                       "/player.dat: give the BBS's user access (chown or chgrp it to the BBS's "
                       "group, chmod g+rw)\nquillby: 1 problem found in " +
                       f.host + ".\n");
  r = f.Quillby({"check", f.host, "--user", "no-such-user"});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("quillby: there is no user no-such-user: name the user the BBS runs its "
                       "doors as\n"),
            std::string::npos);
}

TEST(QuillbyCommands, HelpListsEveryCommand) {
  ProgramResult r = RunProgram("quillby", {"--help"}, "/");
  EXPECT_EQ(r.exitCode, 0);
  for (const char* form :
       {"quillby install HOSTDIR [--sysop NAME] [--bbs NAME]", "quillby upgrade HOSTDIR",
        "quillby remove HOSTDIR [--purge]", "quillby check HOSTDIR [--user NAME]",
        "quillby who HOSTDIR", "quillby report HOSTDIR [--days N]", "quillby bulletin HOSTDIR FILE",
        "quillby odds [FILE]"})
    EXPECT_NE(r.out.find(std::string(" ") + form + "\n"), std::string::npos) << form;
  for (const char* command :
       {"install", "upgrade", "remove", "check", "who", "report", "bulletin", "odds"})
    EXPECT_NE(r.out.find(std::string("\n  ") + command + " "), std::string::npos) << command;
}

}  // namespace
