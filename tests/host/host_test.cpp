// The stand-in host game: its files, its INFO file and its session with a
// scripted caller, the chosen entry run through the command layer.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cctype>
#include <string>
#include <vector>

#include "host/host_game.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

// What the caller reads, colours left out.
std::string WithoutColours(const std::string& out) {
  // Each escape sequence is dropped from its ESC up to its first letter, the byte that ends a
  // colour sequence, and the outer loop's own step then passes that letter. So ESC [0;31mFire!
  // comes out as Fire!, while a sequence cut off by the end of the text takes the rest with it.
  std::string shown;
  for (size_t i = 0; i < out.size(); ++i) {
    if (out[i] != '\x1b') {
      shown += out[i];
      continue;
    }
    while (i < out.size() && !std::isalpha(static_cast<unsigned char>(out[i]))) ++i;
  }
  return shown;
}

// Opens the file afresh on each call, so the record shows what is on disk at that moment. The
// index counts from 0: Sir Roderick is 0 and Morgana is 1.
HostPlayerRecord ReadRecord(const std::string& hostDir, int index) {
  RecordFile players(hostDir + "/player.dat", host_player_layout::kSize,
                     RecordFile::Open::ExistingOnly);
  return HostPlayerRecord(players.Read(index));
}

TEST(SetUpHostGame, WritesADemoGame) {
  TempDir temp;
  std::string dir = temp / "wyrm";
  SetUpHostGame(dir);
  // The file is four records and nothing else, with no header, so a record's offset is its index
  // times the record size.
  EXPECT_EQ(ReadFileBytes(dir + "/player.dat").size(), 4 * host_player_layout::kSize);
  HostPlayerRecord morgana = ReadRecord(dir, 1);
  EXPECT_EQ(morgana.hostName(), "`@Morgana`2 the Red");
  EXPECT_EQ(morgana.goldInHand(), 25000);
  EXPECT_EQ(morgana.goldInBank(), 120000);
  EXPECT_EQ(morgana.level(), 12);
  EXPECT_EQ(morgana.passThrough(), -4);
  EXPECT_EQ(ReadRecord(dir, 0).hostName(), "Sir Roderick");
  EXPECT_EQ(ReadFileBytes(dir + "/3rdparty.dat"), "");
  EXPECT_EQ(ReadFileBytes(dir + "/lognow.txt").substr(0, 2), "`2");
}

TEST(InfoFileLines, CarryTheCallerWhereTheDoorsReadThem) {
  HostGame game;
  game.nodeNumber = 12;
  game.playerNumber = 3;
  game.comPort = 2;
  game.minutesLeft = 45;
  game.callerFirstName = "Ada";
  game.callerLastName = "Lovelace";
  HostPlayerRecord record;
  record.setHostName("`9Aldric");
  std::vector<std::string> lines = InfoFileLines(game, record);
  // An assertion that stops the test, because the checks below index as far as lines[9].
  ASSERT_EQ(lines.size(), 14u);
  EXPECT_EQ(lines[0], "3");           // the player number
  EXPECT_GT(std::stoi(lines[1]), 1);  // ANSI
  EXPECT_EQ(lines[4], "45");
  EXPECT_EQ(lines[5], "`9Aldric");
  EXPECT_EQ(lines[6], "Ada");
  EXPECT_EQ(lines[7], "Lovelace");
  EXPECT_EQ(lines[8].back(), '2');  // the port is the line's last character
  EXPECT_EQ(lines[9], "38400");
  EXPECT_EQ(InfoFileName(game), "INFO.12");

  game.comPort = 0;
  EXPECT_EQ(InfoFileLines(game, record)[8].back(), '0');
}

TEST(ReadAddOnList, TakesTwoLinesPerEntry) {
  TempDir temp;
  // The sample mixes CR LF and bare LF line ends, and its fifth line has no partner, so only two
  // entries come out of it.
  WriteFileBytes(temp / "3rdparty.dat",
                 "call fish.bat info.*\r\n`3Fishing\r\ncall ewcasino.bat info.*\n"
                 "`0Ember `4Wyvern `0Casino \r\nhalf an entry");
  std::vector<AddOnEntry> entries = ReadAddOnList(temp.path());
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[1].command, "call ewcasino.bat info.*");
  // Only the line end is cut off; the blank before it belongs to the menu text and stays.
  EXPECT_EQ(entries[1].menuText, "`0Ember `4Wyvern `0Casino ");
  // The star gives way to the node number, here 12, and the rest of the command is left as it was.
  EXPECT_EQ(EntryCommand(entries[1], 12), "call ewcasino.bat info.12");
  EXPECT_EQ(EntryCommand(entries[0], 1), "call fish.bat info.1");
}

// A colour code opens its colour, and the next colour code or the end of the text first goes back
// to green, 0;32. In the third case b is shown in 1;31, then green is restored, c is shown in 1;33
// and green is restored again. A backtick that starts no code is shown as itself, so in the last
// case the first one is printed and the second begins the code for green.
TEST(HostColourText, ShowsEveryCodeAsItsColour) {
  const struct {
    const char* text;
    const char* shown;
  } cases[] = {
      {"plain", "plain"},
      {"`2Bob", "\x1b[0;32mBob\x1b[0;32m"},
      {"a`@b`$c", "a\x1b[1;31mb\x1b[0;32m\x1b[1;33mc\x1b[0;32m"},
      {"`.  x", "  x"},  // a layout code shows as nothing
      {"`", "`"},
      {"``2x", "`\x1b[0;32mx\x1b[0;32m"},
  };
  for (const auto& c : cases) EXPECT_EQ(HostColourText(c.text), c.shown) << c.text;
}

// A host game whose only module is a batch file that shows what it was given.
class HostSessionTest : public ::testing::Test {
 protected:
  // The batch file leaves two traces: seen.dat is a copy of the drop file it was handed, and
  // lognow.txt grows by one line as if news had come in during the visit. later.txt has to be
  // built after SetUpHostGame, since it starts with the log written there.
  void SetUp() override {
    dir = temp / "wyrm";
    SetUpHostGame(dir);
    WriteFileBytes(dir + "/3rdparty.dat", "call probe.bat info.*\r\n`5The Probe\r\n");
    WriteFileBytes(dir + "/probe.bat",
                   "@echo off\r\ncopy %1 seen.dat >nul\r\ncopy later.txt lognow.txt >nul\r\n");
    WriteFileBytes(dir + "/later.txt", ReadFileBytes(dir + "/lognow.txt") + "`4Fire!\r\n");
  }
  TempDir temp;
  std::string dir;
};

TEST_F(HostSessionTest, RunsTheChosenEntryAndShowsTheReturn) {
  // Node 7, player 1. The x matches no entry and is passed over, 1 runs the probe and q leaves.
  ProgramResult r = RunProgram("wyrmhold", {dir, "7", "1", "--port", "1"}, temp.path(), "x1q");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // Equal contents show that info.* reached the batch file as the name of this node's drop file,
  // although the command writes it in small letters.
  EXPECT_EQ(ReadFileBytes(dir + "/seen.dat"), ReadFileBytes(dir + "/INFO.7"));
  EXPECT_EQ(ReadFileBytes(dir + "/INFO.7").substr(0, 3), "1\r\n");
  std::string shown = WithoutColours(r.out);
  EXPECT_NE(shown.find("  (1) The Probe\r\n  (Q) Back to the town\r\n"), std::string::npos)
      << shown;
  EXPECT_NE(shown.find("Welcome back, Morgana the Red.\r\n"
                       "Gold in hand: 25000   Gold in bank: 120000\r\n"
                       "Minutes left: 60\r\n"
                       "News of the day:\r\nFire!\r\n"),
            std::string::npos)
      << shown;
  // Only the news posted while the caller was away, in its colour.
  EXPECT_NE(r.out.find("\x1b[0;31mFire!"), std::string::npos);
  EXPECT_EQ(shown.find("wakes to another day"), std::string::npos);
  EXPECT_NE(r.out.find("Farewell."), std::string::npos);
}

// F1 is ESC [ 1 1 ~ and Home ESC [ 1 ~: their digits pick no module.
TEST_F(HostSessionTest, CursorAndFunctionKeysPickNothing) {
  // The sequences hold the digits 1, 2 and 5 and a q, so a reader that took them byte by byte
  // would pick the module or leave early. Only the last q is a key of its own.
  ProgramResult r = RunProgram("wyrmhold", {dir, "7", "1", "--port", "1"}, temp.path(),
                               "\x1b[11~\x1b[1~\x1bOq\x1b[2;5~q");
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(PathExists(dir + "/seen.dat"));
  EXPECT_NE(r.out.find("q\r\nFarewell."), std::string::npos);
}

// The input is empty, so the menu meets its end at once. That counts as a normal end with exit
// code 0, unlike the module's code 22 in the next test.
TEST_F(HostSessionTest, EndsWhenTheCallerGoes) {
  ProgramResult r = RunProgram("wyrmhold", {dir, "1", "0"}, temp.path(), "");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_FALSE(PathExists(dir + "/seen.dat"));
}

// The module's end decides: a caller who has gone gets no more screens.
TEST_F(HostSessionTest, EndsAtOnceWhenTheModuleSaysTheCallerHasGone) {
  WriteFileBytes(dir + "/probe.bat", "@echo off\r\ngone\r\n");
  WriteFileBytes(dir + "/gone", "#!/bin/sh\nexit 22\n");
  // The batch file starts this script as a program, which needs the execute bit.
  chmod((dir + "/gone").c_str(), 0755);
  ProgramResult r = RunProgram("wyrmhold", {dir, "1", "0", "--port", "1"}, temp.path(), "1q");
  // The module's exit code becomes the host's own, so whatever started the host can see it too.
  EXPECT_EQ(r.exitCode, 22) << r.err;
  EXPECT_EQ(r.out.find("Welcome back"), std::string::npos);
}

// zendel tidies up after the door: a caller whose line has already closed
// does not make it fail.
TEST(Zendel, EndsWellWhenTheCallerHasGone) {
  int line[2];
  ASSERT_EQ(pipe(line), 0);
  // With the read end closed before the fork, neither process holds a reader, and the first write
  // by zendel meets a broken pipe.
  close(line[0]);
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(line[1], STDOUT_FILENO);
    // An ignored signal stays ignored across exec. The default action is put back so that a write
    // zendel does not guard would kill it, and WIFEXITED below would then be false.
    signal(SIGPIPE, SIG_DFL);
    execl((BinDir() + "/zendel").c_str(), "zendel", static_cast<char*>(nullptr));
    // Reached only when exec fails. _exit keeps the child from running the test program's exit
    // handlers, and 127 shows up in the status check.
    _exit(127);
  }
  close(line[1]);
  int status = 0;
  ASSERT_EQ(waitpid(pid, &status, 0), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

TEST(HostProgram, RefusesAMissingPlayerFile) {
  TempDir temp;
  ProgramResult r = RunProgram("wyrmhold", {temp.path(), "1", "0"}, temp.path(), "q");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("player.dat"), std::string::npos) << r.err;
  // The sysop finds it in the log as well, stamped.
  const std::vector<std::string> log = ReadTextLines(temp / "wyrmhold.log");
  ASSERT_EQ(log.size(), 1u);
  ASSERT_GT(log[0].size(), 20u);
  EXPECT_EQ("wyrmhold: " + log[0].substr(20) + "\n", r.err);
}

// Node 0 is no node on the console or a port either: the usage, as door mode
// gives it for --node 0, and no INFO.0.
TEST_F(HostSessionTest, NodeZeroIsRefusedWithTheUsage) {
  const ProgramResult door =
      RunProgram("wyrmhold", {dir, "--dropfile", dir + "/lognow.txt", "--node", "0"}, temp.path());
  ASSERT_EQ(door.exitCode, 2);
  ASSERT_EQ(door.err.rfind("Usage: wyrmhold", 0), 0u) << door.err;
  const std::vector<std::vector<std::string>> cases = {
      {dir, "0", "1", "--local"},
      {dir, "0", "1"},
      {dir, "00", "1", "--port", "1"},
  };
  for (const auto& args : cases) {
    SCOPED_TRACE(args[1] + (args.size() > 3 ? " " + args[3] : ""));
    const ProgramResult r = RunProgram("wyrmhold", args, temp.path(), "1q");
    EXPECT_EQ(r.exitCode, 2);
    EXPECT_EQ(r.err, door.err);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(PathExists(ResolvePath(dir + "/INFO.0")));
    EXPECT_FALSE(PathExists(dir + "/seen.dat"));
  }
}

// In the local mode too, what the module's programs say on stderr reaches
// the log, and stderr still carries it as it was.
TEST_F(HostSessionTest, TheModulesErrorsReachTheLog) {
  WriteFileBytes(dir + "/probe.bat", "@echo off\r\ncomplain\r\n");
  WriteFileBytes(dir + "/complain", "#!/bin/sh\nprintf 'tarnlip: one\\n\\ntarnlip: two' >&2\n");
  chmod((dir + "/complain").c_str(), 0755);
  ProgramResult r = RunProgram("wyrmhold", {dir, "1", "0", "--port", "1"}, temp.path(), "1q");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tarnlip: one\n\ntarnlip: two");
  const std::vector<std::string> log = ReadTextLines(dir + "/wyrmhold.log");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0].substr(19), " tarnlip: one");
  EXPECT_EQ(log[1].substr(19), " tarnlip: two");
}

}  // namespace
