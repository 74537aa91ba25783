// quillby's commands run for real on a demo host game made by the stand-in
// host, with the casino installed from the installation package and visits
// played through the host on its caller lines.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <iostream>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include "shared/layouts.h"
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
                                         "node 2  `@Morgana`2 the  " +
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

// The log's lines of the three visits, and their times.
std::vector<std::string> LogLines(const HostFixture& f) {
  std::vector<std::string> lines;
  std::string log = ReadFileBytes(f.casino + "/ewcasino.log");
  for (size_t at = 0, end; (end = log.find("\r\n", at)) != std::string::npos; at = end + 2)
    lines.push_back(log.substr(at, end - at));
  return lines;
}

// The local date `days` days ago, as the log writes dates.
std::string DaysAgo(int days) {
  const time_t then = time(nullptr) - days * 86400;
  struct tm local;
  localtime_r(&then, &local);
  char text[16];
  strftime(text, sizeof text, "%Y-%m-%d", &local);
  return text;
}

TEST(QuillbyReport, SumsTheDaysOfALogWrittenByRealVisits) {
  HostFixture f;
  f.Install();
  PlayThreeVisits(f);
  const std::vector<std::string> visits = LogLines(f);
  ASSERT_EQ(visits.size(), 3u);
  ASSERT_TRUE(visits[0].ends_with(" net 100")) << visits[0];
  ASSERT_TRUE(visits[2].ends_with(" net -50")) << visits[2];
  const std::string today = visits[0].substr(0, 10);
  ASSERT_EQ(today, DaysAgo(0));
  // Older days before the real visits, and lines that do not read.
  const std::string old = DaysAgo(8);
  const std::string older =
      old +
      " 10:00:00 node 3 player 4 \"Bo \\\"Lucky\\\" \\x01\" ended carrier gold 10+0 -> "
      "900+0 net 890\r\n" +
      old + " 11:00:00 node 3 player 5 \"Cy\" ended time gold 900+0 -> 10+0 net -890\r\n" +
      "not a visit\r\n" + std::string(5000, 'x') + "\r\n";
  WriteFileBytes(f.casino + "/ewcasino.log", older + ReadFileBytes(f.casino + "/ewcasino.log"));

  const std::string heading =
      "date        visits callers       won      lost     house  how they ended\n";
  const std::string todayLine = today + "       3       2       100        50       -50  left 3\n";
  ProgramResult week = f.Quillby({"report", f.host});
  EXPECT_EQ(week.exitCode, 0) << week.err;
  EXPECT_EQ(week.err, "");
  EXPECT_EQ(week.out, "Visits from " + DaysAgo(6) + " to " + today + " (" + f.casino +
                          "/ewcasino.log)\n" + heading + todayLine + "Biggest wins:\n  " +
                          visits[0].substr(0, 19) + " node 1 \"Sir Roderick\" won 100\n" +
                          "Biggest losses:\n  " + visits[2].substr(0, 19) +
                          " node 1 \"Sir Roderick\" lost 50\n");

  ProgramResult nine = f.Quillby({"report", f.host, "--days", "9"});
  EXPECT_EQ(nine.exitCode, 0) << nine.err;
  EXPECT_EQ(nine.out, "Visits from " + DaysAgo(8) + " to " + today + " (" + f.casino +
                          "/ewcasino.log)\n" + heading + old +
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
  };
  for (const Case& c : cases) {
    ProgramResult r = f.Quillby(c.args);
    EXPECT_EQ(r.exitCode, 1) << c.err;
    EXPECT_EQ(r.out, "") << c.err;
    EXPECT_EQ(r.err, c.err);
  }
  ProgramResult empty = f.Quillby({"report", f.host, "--days", "3"});
  EXPECT_EQ(empty.exitCode, 0);
  EXPECT_EQ(empty.out, "Visits from " + DaysAgo(2) + " to " + DaysAgo(0) + " (" + f.casino +
                           "/ewcasino.log)\nNo visits in these 3 days.\n");
}

// The visible columns of a bulletin line: its ANSI sequences aside.
size_t Columns(const std::string& line) {
  return std::regex_replace(line, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "").size();
}

TEST(QuillbyBulletin, HighRollersAndTheDaysWinsInAnsiAndAscii) {
  HostFixture f;
  f.Install();
  PlayThreeVisits(f);
  const std::string win = LogLines(f)[0];
  const std::string time = win.substr(11, 5);
  const std::string file = f.root / "casino.ans";
  ProgramResult r = f.Quillby({"bulletin", f.host, file});
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Wrote " + file + " (11 lines).\nWrote " + f.root / "casino.asc" + " (11 lines).\n");

  const std::string today = win.substr(0, 10);
  const std::string heading =
      "  #  Name                        In hand       In the bank             Total";
  const std::string morgana =
      "  1  Morgana the                   20000            125000            145000";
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
  // Twelve players in CASINO.PLY and twelve wins today, names with codes and
  // bytes outside ASCII: the eight richest and the five biggest wins show.
  std::string players, log;
  for (int n = 1; n <= 12; ++n) {
    std::string record(61, '\0');
    const std::string name = ("`2Player\x82" + std::to_string(n) + "              ").substr(0, 15);
    record.replace(0, 15, name);
    record.replace(casino_player_layout::kGoldInHand, 4, LittleEndian(n * 1000, 4));
    record.replace(casino_player_layout::kRecordNumber, 2, LittleEndian(n, 2));
    players += record;
    log += DaysAgo(0) + " 09:" + (n < 10 ? "0" : "") + std::to_string(n) + ":00 node 1 player " +
           std::to_string(n) + " \"Winner\\x82" + std::to_string(n) + "\" ended left gold 0+0 -> " +
           std::to_string(n) + "+0 net " + std::to_string(n) + "\r\n";
  }
  WriteFileBytes(f.casino + "/CASINO.PLY", players);
  WriteFileBytes(f.casino + "/ewcasino.log", log);
  ProgramResult r = f.Quillby({"bulletin", f.host, f.root / "b.ans"});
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
  for (unsigned char c : ascii) EXPECT_TRUE(c == '\r' || c == '\n' || (c >= 0x20 && c < 0x7F));
}

}  // namespace
