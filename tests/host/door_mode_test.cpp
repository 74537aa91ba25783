// Door mode run for real: the host started the way a BBS starts a native
// door, with the BBS's drop file and the caller's line as the BBS hands it
// over (pipes, a pty, an inherited socket), running the casino's entry of
// 3rdparty.dat.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "host/bbs_door.h"
#include "host/host_game.h"
#include "host/host_settings.h"
#include "kit/caller_line.h"
#include "platform/clock.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/host_player.h"
#include "terminal/line_options.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/telnet_caller.h"

namespace {

class DoorModeTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    casino = host + "/ewcasino";
    SetUpHostGame(host);
    WriteFileBytes(host + "/wyrmhold.ini", "day_marker = keep\r\n");
    // The demo's colour-coded characters as a BBS would have made them: a
    // BBS user's name is plain, and only letter case may differ.
    RenameCharacter(1, "Morgana the Red");
    RenameCharacter(3, "Aldric");
  }

  void RenameCharacter(int player, const std::string& name) {
    RecordFile players(host + "/player.dat", host_player_layout::kSize);
    HostPlayerRecord record(players.Read(player));
    record.setHostName(name);
    players.Write(player, record.bytes());
  }

  // In place of the casino, a batch file that keeps the drop file it was
  // given and then runs `lines`.
  void InstallProbe(const std::string& lines = "") {
    WriteFileBytes(host + "/3rdparty.dat", "call ewcasino.bat info.*\r\n`5The Probe\r\n");
    WriteFileBytes(host + "/ewcasino.bat", "@echo off\r\ncopy %1 seen.dat >nul\r\n" + lines);
  }

  // The casino installed by the sysop utility, as the sysop would do it.
  void InstallCasino() {
    ProgramResult install = InstallWithQuillby(host);
    ASSERT_NE(install.out.find("Installation Complete!"), std::string::npos) << install.out;
  }

  // The drop file as the BBS leaves it, in a folder of its own per node.
  std::string DropFile(const std::string& name, const std::vector<std::string>& lines,
                       const std::string& folder = "bbs") {
    std::filesystem::create_directories(temp / folder);
    const std::string path = temp / (folder + "/" + name);
    WriteFileBytes(path, Crlf(lines));
    return path;
  }

  // A caller who waits for the host's menu after the module and leaves with
  // Q. The line stays open until then: a closed one means the caller has gone.
  struct Run {
    std::optional<int> exitCode;
    std::string out, err;
  };
  Run LeaveAtTheMenu(const std::vector<std::string>& args) {
    LineCaller caller(LineCaller::Kind::kPipes, "wyrmhold", args, temp.path());
    if (caller.WaitFor("Your choice: ", 10000)) caller.Type("q");
    Run run;
    run.exitCode = caller.WaitExit();
    run.out = caller.output();
    run.err = caller.errors();
    return run;
  }

  std::vector<std::string> Lines(const std::string& path) {
    return ReadTextLines(ResolvePath(path));
  }

  TempDir temp;
  std::string host, casino;
};

TEST_F(DoorModeTest, DropFilesAsBoardsWriteThem) {
  InstallProbe();
  WriteFileBytes(host + "/wyrmhold.ini",
                 "start_gold = 750\r\nstart_bank = 25\r\nstart_level = 2\r\nday_marker = keep\r\n");
  std::vector<std::string> dorinfo = {"Board", "Sys",    "Op", "COM1", "19200 BAUD,N,8,1",
                                      "0",     "TOBBLE", "",   "Town", "1",
                                      "10",    "30",     "-1"};
  const std::vector<std::string> chain = ChainTxt({.alias = "Nora Newcomer",
                                                   .realName = "Nora Smith",
                                                   .graphics = "1",
                                                   .seconds = "1799",  // 29 whole minutes
                                                   .speed = "9600",
                                                   .port = "1",
                                                   .system = "1234"});  // no node
  const struct {
    const char* file;
    std::vector<std::string> lines;
    std::vector<std::string> extra;
    int node;
    // INFO.<node>: player number, graphics, minutes, character, first and
    // last name, port.
    std::vector<std::string> info;
  } cases[] = {
      {"DOOR.SYS",
       DoorSys("COM1:", "2", "Jane Doe", "45", "GR", "morgana THE RED"),
       {},
       2,
       {"1", "2", "45", "Morgana the Red", "Jane", "Doe", "COM1"}},
      {"door.sys",
       DoorSys("COM0:", "3", "SIR RODERICK", "20", "NG", "", 31),
       {},
       3,
       {"0", "0", "20", "Sir Roderick", "SIR", "RODERICK", "COM0"}},
      {"DORINFO1.DEF", dorinfo, {}, 1, {"2", "2", "30", "Tobble", "TOBBLE", "", "COM1"}},
      {"chain.txt", chain, {}, 1, {"4", "2", "29", "Nora Newcomer", "Nora", "Smith", "COM1"}},
      {"door32.sys",
       Door32Sys("1", "0", "Aldric", "", "5", "15"),
       {"--node", "6"},
       6,
       {"3", "2", "15", "Aldric", "Aldric", "", "COM1"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    std::vector<std::string> args = {host, "--dropfile", DropFile(c.file, c.lines)};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Run r = LeaveAtTheMenu(args);
    ASSERT_EQ(r.exitCode, 0) << r.err << r.out;
    const std::string info = host + "/INFO." + std::to_string(c.node);
    EXPECT_EQ(ReadFileBytes(host + "/seen.dat"), ReadFileBytes(info));  // the module's drop file
    std::vector<std::string> lines = Lines(info);
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ((std::vector<std::string>{lines[0], lines[1], lines[4], lines[5], lines[6], lines[7],
                                        lines[8]}),
              c.info);
    EXPECT_EQ(lines[2], std::to_string(c.node));
    EXPECT_NE(r.out.find("Back to the BBS"), std::string::npos);
  }
  // One new character, with the host's starting values; the others as they were.
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(players.RecordCount(), 5);
  HostPlayerRecord nora(players.Read(4));
  EXPECT_EQ(nora.hostName(), "Nora Newcomer");
  EXPECT_EQ(nora.goldInHand(), 750);
  EXPECT_EQ(nora.goldInBank(), 25);
  EXPECT_EQ(nora.level(), 2);
  EXPECT_EQ(nora.dayMarker(), 1207);
}

TEST_F(DoorModeTest, TheCalendarDayReachesTheCharacter) {
  InstallProbe();
  WriteFileBytes(host + "/wyrmhold.ini", "");
  std::string drop = DropFile("door32.sys", Door32Sys("1", "0", "Tobble", "", "1"));
  ASSERT_EQ(LeaveAtTheMenu({host, "--dropfile", drop}).exitCode, 0);
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(HostPlayerRecord(players.Read(2)).dayMarker(), CalendarDayMarker(std::time(nullptr)));
  EXPECT_EQ(HostPlayerRecord(players.Read(0)).dayMarker(), 1207);  // only the caller's
}

TEST_F(DoorModeTest, RefusesWhatItCannotRun) {
  InstallProbe();
  const struct {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{host, "--dropfile", temp / "DOOR.SYS"}, "DOOR.SYS"},
      {{host, "--dropfile", DropFile("DOOR32.SYS", Door32Sys("1", "0", "  ", "", "1"))},
       "names no caller"},
  };
  for (const auto& c : cases) {
    ProgramResult r = RunProgram("wyrmhold", c.args, temp.path(), "q");
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << r.err;
    EXPECT_FALSE(PathExists(host + "/seen.dat"));
  }
  EXPECT_EQ(RunProgram("wyrmhold", {host, "--dropfile"}, temp.path()).exitCode, 2);
  WriteFileBytes(host + "/3rdparty.dat", "call fish.bat info.*\r\n`3Fishing\r\n");
  const std::string players = ReadFileBytes(host + "/player.dat");
  ProgramResult r = RunProgram(
      "wyrmhold", {host, "--dropfile", DropFile("door32.sys", Door32Sys("1", "0", "Bob", "", "1"))},
      temp.path(), "q");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.err.find("the casino is not installed"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);  // no character for Bob
}

// A BBS user is the character of that name, letter case aside; a name that
// could only be matched by cleaning or cutting it is refused, so that no
// BBS user plays another's character.
TEST_F(DoorModeTest, OneCharacterPerBbsUser) {
  InstallProbe();
  const std::string cut = std::string(108, 'x');
  const std::string colour = "A character's name may not hold colour codes (the ` character).";
  const std::string tooLong = "A character's name may be at most 108 characters long.";
  const struct {
    std::string alias;
    std::string refusal;  // empty: the visit goes on
    int player;           // the character played
  } cases[] = {
      {"`4Sir `2Roderick", colour, 0}, {"Sir `2Roderick", colour, 0},
      {"sir roderick", "", 0},         {cut + "1", tooLong, 0},
      {cut + "2", tooLong, 0},         {cut.substr(1) + "1", "", 4},
      {cut.substr(1) + "2", "", 5},    {"  " + cut.substr(1) + "1 ", "", 4},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.alias);
    std::remove((host + "/seen.dat").c_str());
    const std::string players = ReadFileBytes(host + "/player.dat");
    const std::string drop = DropFile("door32.sys", Door32Sys("1", "0", "Jane Doe", c.alias, "2"));
    if (!c.refusal.empty()) {
      ProgramResult r = RunProgram("wyrmhold", {host, "--dropfile", drop}, temp.path());
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "\r\n" + c.refusal + "\r\n");
      EXPECT_EQ(r.err, "wyrmhold: the drop file " + drop + " names the caller \"" + c.alias +
                           "\", who cannot have a character: " + c.refusal + "\n");
      EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);
      EXPECT_FALSE(PathExists(host + "/seen.dat"));
      continue;
    }
    Run r = LeaveAtTheMenu({host, "--dropfile", drop});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(host + "/seen.dat")[0], std::to_string(c.player));
  }
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  ASSERT_EQ(players.RecordCount(), 6);
  EXPECT_EQ(HostPlayerRecord(players.Read(4)).hostName(), cut.substr(1) + "1");
  EXPECT_EQ(HostPlayerRecord(players.Read(5)).hostName(), cut.substr(1) + "2");
}

// The host's own errors reach the sysop in wyrmhold.log, whatever the board
// does with the caller's screen; the caller gets one plain sentence.
TEST_F(DoorModeTest, ErrorsGoToTheLogAndTheCallerGetsOneSentence) {
  InstallProbe();
  WriteFileBytes(host + "/wyrmhold.ini", "start_gold = lots\r\n");
  const std::string drop = DropFile("door32.sys", Door32Sys("1", "0", "Jane Doe", "Tobble", "2"));
  const std::string why =
      "read " + host + "/wyrmhold.ini: line 1: start_gold must be 0 to 2147483647";
  for (int visit = 1; visit <= 2; ++visit) {
    ProgramResult r = RunProgram("wyrmhold", {host, "--dropfile", drop}, temp.path());
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_EQ(r.out,
              "\r\nSorry, the game cannot be played right now; the sysop has been told.\r\n");
    EXPECT_EQ(r.err, "wyrmhold: " + why + "\n");
    // One stamped line per visit, appended.
    const std::vector<std::string> log = Lines(host + "/wyrmhold.log");
    ASSERT_EQ(log.size(), static_cast<size_t>(visit));
    EXPECT_TRUE(std::regex_match(log.back(), std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d .*)")))
        << log.back();
    EXPECT_EQ(log.back().substr(20), why);
  }
  EXPECT_NE(ReadFileBytes(host + "/wyrmhold.log").find(why + "\r\n"), std::string::npos);
  struct stat st;
  ASSERT_EQ(stat((host + "/wyrmhold.log").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0664, 0u);
  EXPECT_FALSE(PathExists(host + "/seen.dat"));
}

// The chain's own errors reach the log as well, after the host's stderr has
// carried them as they were; a link in the log's place is never written through.
TEST_F(DoorModeTest, TheChainsErrorsReachTheLogToo) {
  WriteFileBytes(host + "/complain", "#!/bin/sh\necho 'tarnlip: CASINO.PLY is torn' >&2\n");
  chmod((host + "/complain").c_str(), 0755);
  InstallProbe("complain\r\n");
  const std::string drop = DropFile("door32.sys", Door32Sys("1", "0", "Jane Doe", "Tobble", "2"));
  Run r = LeaveAtTheMenu({host, "--dropfile", drop});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tarnlip: CASINO.PLY is torn\n");
  std::vector<std::string> log = Lines(host + "/wyrmhold.log");
  ASSERT_EQ(log.size(), 1u);
  EXPECT_EQ(log[0].substr(19), " tarnlip: CASINO.PLY is torn");

  std::remove((host + "/wyrmhold.log").c_str());
  WriteFileBytes(temp / "elsewhere", "");
  ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (host + "/wyrmhold.log").c_str()), 0);
  r = LeaveAtTheMenu({host, "--dropfile", drop});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.err, "tarnlip: CASINO.PLY is torn\nwyrmhold: create " + host +
                       "/wyrmhold.log: a symbolic link is in its place; not followed\n");
  EXPECT_EQ(ReadFileBytes(temp / "elsewhere"), "");
}

// The node is --node, else the drop file's; a drop file that names none
// (CHAIN.TXT never does) is node 1, and the sysop is told. Never node 0.
TEST_F(DoorModeTest, TheNodeAndNoNode) {
  InstallProbe();
  const std::vector<std::string> chain =
      ChainTxt({.alias = "Tobble", .realName = "Tom Cobble", .seconds = "1799", .system = "1234"});
  const std::string plays = "; the caller plays on node 1 (--node N names the node)";
  const struct {
    std::string file;
    std::vector<std::string> lines;
    std::vector<std::string> extra;
    int node;
    std::string said;  // on stderr and in the log; @ for the drop file's path
  } cases[] = {
      {"door32.sys",
       Door32Sys("1", "0", "Jane", "Tobble", "0"),
       {},
       1,
       "line 11 of @ (\"0\") names no node" + plays},
      {"door32.sys",
       Door32Sys("1", "0", "Jane", "Tobble", "two"),
       {},
       1,
       "line 11 of @ (\"two\") names no node" + plays},
      {"door32.sys", Door32Sys("1", "0", "Jane", "Tobble", "two"), {"--node", "5"}, 5, ""},
      {"DOOR.SYS",
       DoorSys("COM1:", "0", "Jane", "30", "GR", "Tobble"),
       {},
       1,
       "line 4 of @ (\"0\") names no node" + plays},
      {"DOOR.SYS", DoorSys("COM1:", "3", "Jane", "30", "GR", "Tobble"), {}, 3, ""},
      {"CHAIN.TXT", chain, {}, 1, "@ carries no node" + plays},
      {"CHAIN.TXT", chain, {"--node", "2"}, 2, ""},
  };
  size_t logged = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.lines[c.file == "DOOR.SYS" ? 3 : c.lines.size() - 1]);
    const std::string drop = DropFile(c.file, c.lines, "node" + std::to_string(logged));
    std::vector<std::string> args = {host, "--dropfile", drop};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    Run r = LeaveAtTheMenu(args);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_EQ(Lines(host + "/seen.dat")[2], std::to_string(c.node));
    std::string said = c.said;
    if (size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, drop);
    EXPECT_EQ(r.err, said.empty() ? "" : "wyrmhold: " + said + "\n");
    if (said.empty()) continue;
    const std::vector<std::string> log = Lines(host + "/wyrmhold.log");
    ASSERT_EQ(log.size(), ++logged);
    EXPECT_EQ(log.back().substr(20), said);
  }
  EXPECT_FALSE(PathExists(ResolvePath(host + "/INFO.0")));
  EXPECT_EQ(RunProgram("wyrmhold", {host, "--dropfile", temp / "node0/door32.sys", "--node", "0"},
                       temp.path())
                .exitCode,
            2);
}

// The drop files as the boards wrote them (tests/host/data, byte for byte),
// under the names the boards give them: the caller's name, node, minutes
// and line reach the module's INFO file. Magicka's DOOR32.SYS hands over the
// caller's socket as handle 4.
TEST_F(DoorModeTest, TheBoardsDropFiles) {
  InstallProbe();
  const std::string data = std::string(EWC_SOURCE_DIR) + "/tests/host/data/";
  const struct {
    const char* fixture;
    const char* name;  // as the board names it
    LineCaller::Kind line;
    std::string said;  // on stderr; @ for the drop file's path
    // INFO.<node>: player, graphics, node, minutes, character, first and
    // last name, port, baud.
    std::vector<std::string> info;
  } cases[] = {
      // The alias on line 36 of the 52 lines, LF line ends.
      {"synchronet-3.22a-door.sys",
       "door.sys",
       LineCaller::Kind::kPipes,
       "",
       {"4", "2", "1", "239", "Dave", "Dave", "", "COM1", "38400 Baud"}},
      // Line 21 is always 1, line 32 the network number; line 20 ends CR LF.
      {"wwiv-5.9-chain.txt",
       "chain.txt",
       LineCaller::Kind::kPipes,
       "wyrmhold: @ carries no node; the caller plays on node 1 (--node N names the node)\n",
       {"5", "2", "1", "119", "ALICE", "Alice", "Smith", "COM1", "38400"}},
      {"magicka-0.9-door.sys",
       "door.sys",
       LineCaller::Kind::kPipes,
       "",
       {"6", "2", "1", "240", "Corwin", "Corwin", "Amber", "COM1", "38400 Baud"}},
      {"magicka-0.9-door32.sys",
       "door32.sys",
       LineCaller::Kind::kSocket,
       "",
       {"6", "2", "1", "240", "Corwin", "Corwin", "Amber", "COM1", "38400"}},
      {"magicka-0.9-dorinfo1.def",
       "dorinfo1.def",
       LineCaller::Kind::kPipes,
       "",
       {"7", "2", "1", "240", "Corwin Amber", "Corwin", "Amber", "COM1", "38400 BAUD,N,8,1"}},
  };
  int folder = 0;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.fixture);
    const std::string drop = temp / ("board" + std::to_string(++folder) + "/" + c.name);
    std::filesystem::create_directories(temp / ("board" + std::to_string(folder)));
    std::filesystem::copy_file(data + c.fixture, drop);
    ASSERT_EQ(ReadFileBytes(drop), ReadFileBytes(data + c.fixture));
    LineCaller caller(c.line, "wyrmhold", {host, "--dropfile", drop}, temp.path(), 4);
    ASSERT_TRUE(caller.WaitFor("Your choice: ", 10000)) << caller.output() << caller.errors();
    caller.Type("q");
    EXPECT_EQ(caller.WaitExit(), 0) << caller.errors();
    std::string said = c.said;
    if (size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, drop);
    EXPECT_EQ(caller.errors(), said);
    const std::vector<std::string> lines = Lines(host + "/seen.dat");
    ASSERT_EQ(lines.size(), 14u);
    EXPECT_EQ((std::vector<std::string>{lines[0], lines[1], lines[2], lines[4], lines[5], lines[6],
                                        lines[7], lines[8], lines[9]}),
              c.info);
  }
}

// Where the caller's line is, and whether the doors are told it speaks telnet.
TEST_F(DoorModeTest, TheLineTheDropFileNames) {
  WriteFileBytes(host + "/telnet-probe", "#!/bin/sh\necho \"[$EWCASINO_TELNET]\" > telnet.seen\n");
  chmod((host + "/telnet-probe").c_str(), 0755);
  InstallProbe("telnet-probe\r\n");
  const struct {
    std::vector<std::string> door32;
    LineCaller::Kind line;
    int socketFd;
    const char* telnet;
    const char* port;
    const char* said;
  } cases[] = {
      {Door32Sys("2", "5", "Bob", "", "1"), LineCaller::Kind::kSocket, 5, "[1]", "COM1", ""},
      // A socket number of the board's own process: the socket is on the
      // standard streams, or the line is a pty there.
      {Door32Sys("2", "9", "Bob", "", "1"), LineCaller::Kind::kSocket, 0, "[1]", "COM1",
       "socket handle 9 of the drop file is no open socket"},
      {Door32Sys("2", "9", "Bob", "", "1"), LineCaller::Kind::kPty, 0, "[]", "COM1",
       "socket handle 9 of the drop file is no open socket"},
      {Door32Sys("1", "0", "Bob", "", "1"), LineCaller::Kind::kPty, 0, "[]", "COM1", ""},
      {Door32Sys("0", "0", "Bob", "", "1"), LineCaller::Kind::kPty, 0, "[]", "COM0", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.door32[0] + " " + c.door32[1]);
    LineCaller caller(c.line, "wyrmhold", {host, "--dropfile", DropFile("door32.sys", c.door32)},
                      temp.path(), c.socketFd);
    ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.errors();
    caller.Type("q");
    EXPECT_EQ(caller.WaitExit(), 0);
    EXPECT_EQ(ReadFileBytes(host + "/telnet.seen"), std::string(c.telnet) + "\n");
    EXPECT_EQ(Lines(host + "/INFO.1")[8], c.port);
    EXPECT_NE(caller.errors().find(c.said), std::string::npos) << caller.errors();
  }
}

// The sysop at the local console: however the host ends, the terminal is
// left in its normal modes.
TEST_F(DoorModeTest, TheTerminalIsRestoredOnEverySignal) {
  InstallProbe();
  const std::string drop = DropFile("door32.sys", Door32Sys("0", "0", "Bob", "", "1"));
  const struct {
    int signo;
    int status;
  } cases[] = {{SIGHUP, 22}, {SIGTERM, 22}, {SIGINT, 22}, {SIGQUIT, 128 + SIGQUIT}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.signo);
    LineCaller console(LineCaller::Kind::kPty, "wyrmhold", {host, "--dropfile", drop}, temp.path());
    ASSERT_TRUE(console.WaitFor("Your choice: ")) << console.errors();
    ASSERT_EQ(console.TerminalModes()->c_lflag & ICANON, 0u);  // keys one at a time
    console.Signal(c.signo);
    EXPECT_EQ(console.WaitExit(), c.status);
    const tcflag_t cooked = ICANON | ECHO | ISIG;
    EXPECT_EQ(console.TerminalModes()->c_lflag & cooked, cooked);
  }
}

TEST_F(DoorModeTest, TwoNodesOneCharacter) {
  InstallProbe();
  const std::string nodeOne = DropFile("door32.sys", Door32Sys("1", "0", "Tobble", "", "1"), "n1");
  const std::string nodeTwo = DropFile("door32.sys", Door32Sys("1", "0", "TOBBLE", "", "2"), "n2");
  {
    LineCaller playing(LineCaller::Kind::kPipes, "wyrmhold", {host, "--dropfile", nodeOne},
                       temp.path());
    ASSERT_TRUE(playing.WaitFor("Your choice: ")) << playing.errors();
    const std::string players = ReadFileBytes(host + "/player.dat");
    const std::string seen = ReadFileBytes(host + "/seen.dat");

    LineCaller refused(LineCaller::Kind::kPipes, "wyrmhold", {host, "--dropfile", nodeTwo},
                       temp.path());
    ASSERT_TRUE(refused.WaitFor("Press a key.")) << refused.output();
    EXPECT_EQ(WithoutEscapes(refused.output()),
              "\r\nTobble is already in the game on another node. Please come back later.\r\n"
              "Press a key.");
    EXPECT_FALSE(refused.WaitExit(200));  // until the caller has seen it
    refused.Type(" ");
    EXPECT_EQ(refused.WaitExit(), 24);
    EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);
    EXPECT_EQ(ReadFileBytes(host + "/seen.dat"), seen);
    EXPECT_FALSE(PathExists(host + "/INFO.2"));

    // The lock dies with the node that held it, however it ended.
    playing.Signal(SIGKILL);
    ASSERT_EQ(playing.WaitExit(), 128 + SIGKILL);
  }
  Run later = LeaveAtTheMenu({host, "--dropfile", nodeTwo});
  EXPECT_EQ(later.exitCode, 0) << later.err;
  EXPECT_EQ(Lines(host + "/INFO.2")[0], "2");
}

// A board that gives two callers one node (two callers in one millisecond,
// a drop file without a node): the node's files (INFO.<node>, the exchange
// file) would be theirs both, and the second caller's drop file could set
// whose character the first one plays. The second is turned away while the
// first plays, and plays once the node is free.
TEST_F(DoorModeTest, TwoCallersOneNode) {
  InstallProbe();
  const std::string first = DropFile("door32.sys", Door32Sys("1", "0", "Tobble", "", "3"), "a");
  const std::string second = DropFile("door32.sys", Door32Sys("1", "0", "Dave", "", "3"), "b");
  {
    LineCaller playing(LineCaller::Kind::kPipes, "wyrmhold", {host, "--dropfile", first},
                       temp.path());
    ASSERT_TRUE(playing.WaitFor("Your choice: ")) << playing.errors();
    const std::string info = ReadFileBytes(host + "/INFO.3");
    const std::string players = ReadFileBytes(host + "/player.dat");

    LineCaller refused(LineCaller::Kind::kPipes, "wyrmhold", {host, "--dropfile", second},
                       temp.path());
    ASSERT_TRUE(refused.WaitFor("Press a key.")) << refused.output();
    EXPECT_EQ(WithoutEscapes(refused.output()),
              "\r\nNode 3 is in use by another caller. Please call again later.\r\n"
              "Press a key.");
    refused.Type(" ");
    EXPECT_EQ(refused.WaitExit(), 24);
    EXPECT_EQ(ReadFileBytes(host + "/INFO.3"), info);
    EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);
    EXPECT_NE(ReadFileBytes(host + "/wyrmhold.log")
                  .find("node 3 is in use by another caller; Dave was turned away"),
              std::string::npos);
    playing.Signal(SIGKILL);
    ASSERT_EQ(playing.WaitExit(), 128 + SIGKILL);
  }
  Run later = LeaveAtTheMenu({host, "--dropfile", second});
  EXPECT_EQ(later.exitCode, 0) << later.err;
}

// How the door in the batch file ended decides what the host does next: a
// caller who has gone is shown nothing more, one who is there gets the menu.
TEST_F(DoorModeTest, TheDoorsEndDecides) {
  WriteFileBytes(host + "/zendel", ReadFileBytes(BinDir() + "/zendel"));
  chmod((host + "/zendel").c_str(), 0755);
  const std::string drop = DropFile("door32.sys", Door32Sys("1", "0", "Tobble", "", "1"));
  const struct {
    int doorStatus;
    int hostStatus;
    bool menu;
  } cases[] = {
      {0, 0, true},    {1, 0, true},    {24, 0, true},  // left; an error; the launcher refused
      {20, 20, false}, {21, 21, false},                 // time used up; inactivity
      {22, 22, false}, {23, 23, false},                 // hung up; the sysop ended it
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.doorStatus);
    WriteFileBytes(host + "/door", "#!/bin/sh\nexit " + std::to_string(c.doorStatus) + "\n");
    chmod((host + "/door").c_str(), 0755);
    InstallProbe("door\r\ncd .\r\nzendel <nul\r\n");
    Run r = LeaveAtTheMenu({host, "--dropfile", drop});
    EXPECT_EQ(r.exitCode, c.hostStatus) << r.err;
    EXPECT_EQ(r.out.find("Your choice: ") != std::string::npos, c.menu) << r.out;
    if (!c.menu) {
      EXPECT_EQ(r.out, "\x1b[0m");  // zendel's, and nothing of the host's
    }
  }
}

// The host is started outside its directory, and the entry's batch file
// leaves the host directory for good: each run of it still starts there,
// where its relative names (the drop file, seen.dat) are found.
TEST_F(DoorModeTest, EveryRunOfAnEntryStartsInTheHostDirectory) {
  std::filesystem::create_directories(host + "/away");
  InstallProbe("cd away\r\n");
  LineCaller caller(
      LineCaller::Kind::kPipes, "wyrmhold",
      {host, "--dropfile", DropFile("door32.sys", Door32Sys("1", "0", "Tobble", "", "1"))},
      temp.path());
  for (const char* next : {"1", "q"}) {  // the entry once more, then leave
    ASSERT_TRUE(caller.WaitFor("Your choice: ", 10000)) << caller.output() << caller.errors();
    EXPECT_EQ(ReadFileBytes(host + "/seen.dat"), ReadFileBytes(host + "/INFO.1")) << next;
    EXPECT_FALSE(PathExists(host + "/away/seen.dat")) << next;
    std::filesystem::remove(host + "/seen.dat");
    caller.Type(next);
  }
  EXPECT_EQ(caller.WaitExit(), 0) << caller.errors();
}

TEST(HostLine, TheMenuWaitEndsForAnIdleCallerTheTimeAndAHangUp) {
  const struct {
    const char* keys;
    int64_t afterMs;
    bool hangUpAtEnd;
    int64_t timeUpAtMs;
    std::optional<SessionEnd> end;
    int64_t endsAtMs;
  } cases[] = {
      {"1", 119000, false, 600000, std::nullopt, 119000},
      {"", 0, false, 600000, SessionEnd::kIdle, kMenuIdleMs},
      {"1", 121000, false, 600000, SessionEnd::kIdle, kMenuIdleMs},
      {"", 0, false, 50000, SessionEnd::kTime, 50000},
      {"", 0, true, 600000, SessionEnd::kCarrier, 0},
      {"\x1b[A\x1b[11~1", 1000, false, 600000, std::nullopt, 1000},  // keys that pick nothing
  };
  for (const auto& c : cases) {
    ManualClock clock;
    ScriptedLine line(clock);
    if (*c.keys != '\0') line.Type(c.keys, c.afterMs);
    if (c.hangUpAtEnd) line.HangUpAtEnd();
    HostLine host(line, clock, LineOptions{}, true);
    MenuKey key = host.WaitMenuKey(c.timeUpAtMs);
    EXPECT_EQ(key.end, c.end) << c.keys << " after " << c.afterMs;
    if (!key.end) {
      EXPECT_EQ(key.key, '1');
    }
    EXPECT_EQ(clock.MonotonicMs(), c.endsAtMs);
  }
}

// The host on a raw telnet connection: it asks for what the doors ask for,
// answers and drops the client's negotiations, and doubles 255 going out.
TEST(HostLine, SpeaksTelnetOnATelnetLine) {
  ManualClock clock;
  ScriptedLine line(clock);
  using namespace std::string_literals;
  line.Type("\xff\xfd\x18\xff\xfa\x18\x00xterm1\xff\xf0\r\x00q"s);  // DO TTYPE, SB "1"
  HostLine host(line, clock, LineOptions{true, false}, true);
  const std::string asked = line.output();
  EXPECT_NE(asked.find("\xff\xfb\x01"), std::string::npos);  // WILL ECHO
  EXPECT_NE(asked.find("\xff\xfb\x03"), std::string::npos);  // WILL SGA
  line.ClearOutput();
  MenuKey key = host.WaitMenuKey(600000);
  EXPECT_EQ(key.key, '\r');  // the Enter of CR NUL: the subnegotiation's "1" picked nothing
  EXPECT_EQ(line.output(), "\xff\xfc\x18");  // WONT TTYPE
  EXPECT_EQ(host.WaitMenuKey(600000).key, 'q');
  line.ClearOutput();
  host.Send("Gold\xff");
  EXPECT_EQ(line.output(), "Gold\xff\xff");
}

TEST(HostLine, SendsWhatTheCallersTerminalShows) {
  const struct {
    LineOptions options;
    bool colour;
    const char* sent;
  } cases[] = {
      {LineOptions{}, true, "\x1b[1;33m\x03 7\x1b[0m"},
      {LineOptions{}, false, "\x03 7"},
      {LineOptions{false, true}, true, "\x1b[1;33m\xe2\x99\xa5 7\x1b[0m"},
  };
  for (const auto& c : cases) {
    ManualClock clock;
    ScriptedLine line(clock);
    HostLine host(line, clock, c.options, c.colour);
    host.Send("\x1b[1;33m\x03 7\x1b[0m");
    EXPECT_EQ(line.output(), c.sent);
  }
}

TEST(HostLine, ACallerWithoutColourGetsNoEscapeSequence) {
  const struct {
    const char* text;
    const char* plain;
  } cases[] = {
      {"\x1b[0m\x1b[2J\x1b[HWelcome\r\n", "Welcome\r\n"},
      {"\x1b[1;33mGold\x1b[0;32m 5", "Gold 5"},
      {"a\x1b"
       "7b\x1b"
       "8c\x1bOPd",
       "abcd"},  // other ESC sequences too
      {"cut short\x1b[1;3", "cut short"},
      // Controls (bytes 22 and 25 are no AVATAR here) and code page 437 stay.
      {"\x03\x16\x01 \x19\xb0", "\x03\x16\x01 \x19\xb0"},
  };
  for (const auto& c : cases) EXPECT_EQ(WithoutEscapes(c.text), c.plain) << c.plain;
}

// A real visit through the casino installed by the sysop utility, with the
// caller's line as a BBS hands it to the host.
class DoorVisitTest : public DoorModeTest {
 protected:
  void SetUp() override {
    DoorModeTest::SetUp();
    InstallCasino();
  }

  // From the host's start to the casino floor.
  void ToTheFloor(LineCaller& caller) {
    ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.output() << caller.errors();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor("Smash a key")) << caller.output();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor("Your Command")) << caller.output();
  }

  // The launcher settled the visit of the character of record `player`.
  void ExpectSettled(int node, int player) {
    const std::string n = std::to_string(node);
    EXPECT_TRUE(PathExists(ResolvePath(casino + "/wyrmtmp." + n)));
    std::vector<std::string> formB = Lines(casino + "/temp." + n);
    ASSERT_EQ(formB.size(), 6u);
    EXPECT_EQ(formB[0], " " + std::to_string(player + 1));
  }

  // Everything the host started is gone within the time a BBS allows.
  void ExpectEndedPromptly(LineCaller& caller, int status) {
    EXPECT_EQ(caller.WaitExit(4000), status) << caller.errors();
    EXPECT_EQ(caller.SessionLeft(), std::vector<pid_t>{});
  }
};

// DOOR32.SYS hands over the caller's telnet socket: the whole visit runs over
// it in telnet mode, and the caller closing it ends everything. The caller's
// client negotiates as it goes; a window size of 81 x 25 carries the byte
// of "Q" (81), which must quit nothing.
TEST_F(DoorVisitTest, OverADoor32Socket) {
  using namespace std::string_literals;
  const std::string windowSize = "\xff\xfa\x1f\x00\x51\x00\x19\xff\xf0"s;
  const std::string willNaws = "\xff\xfb\x1f"s;
  std::string drop =
      DropFile("door32.sys", Door32Sys("2", "5", "Jane Doe", "Morgana the Red", "3"));
  LineCaller caller(LineCaller::Kind::kSocket, "wyrmhold", {host, "--dropfile", drop}, temp.path(),
                    5);
  ASSERT_TRUE(caller.WaitFor("\xff\xfb\x01")) << caller.output();  // the door echoes
  caller.Type(willNaws + windowSize);
  ToTheFloor(caller);
  caller.Type(windowSize + "V");
  ASSERT_TRUE(caller.WaitFor("Your command"));
  caller.Type("D");
  ASSERT_TRUE(caller.WaitFor("AMOUNT:"));
  caller.Type("5000\r\x00"s);
  ASSERT_TRUE(caller.WaitFor("Your command"));
  caller.Type("R");
  ASSERT_TRUE(caller.WaitFor("Your Command"));
  caller.Type("Q");
  ASSERT_TRUE(caller.WaitFor("Gold in hand: ")) << caller.output();
  ASSERT_TRUE(caller.WaitFor("Your choice: "));
  EXPECT_NE(WithoutEscapes(caller.output()).find("Gold in hand: 20000   Gold in bank: 125000"),
            std::string::npos);
  ExpectSettled(3, 1);
  EXPECT_EQ(Lines(host + "/INFO.3")[8], "COM1");

  // At the host's menu, then back into the casino, and the caller hangs up
  // at its entrance.
  caller.Type(windowSize + "\x1b[A1");
  ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.output();
  caller.HangUp();
  ExpectEndedPromptly(caller, 22);
  ExpectSettled(3, 1);
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(HostPlayerRecord(players.Read(1)).goldInHand(), 20000);
}

// A caller whose BBS said no graphics (a screen reader's choice) gets no
// escape byte on the whole road: the host's screens, the casino, the
// launcher and zendel on the way back.
TEST_F(DoorVisitTest, APlainCallerGetsNoEscapeByteOnTheWholeRoad) {
  std::string drop =
      DropFile("door32.sys", Door32Sys("1", "0", "Jane Doe", "Tobble", "2", "45", "0"));
  LineCaller caller(LineCaller::Kind::kPty, "wyrmhold", {host, "--dropfile", drop}, temp.path());
  ToTheFloor(caller);
  caller.Type("R");
  ASSERT_TRUE(caller.WaitFor("Please wait while I load")) << caller.output();
  ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.output();
  caller.Type("q");
  EXPECT_EQ(caller.WaitExit(), 0) << caller.errors();
  EXPECT_EQ(caller.output().find('\x1b'), std::string::npos) << caller.output();
}

// Synchronet's way: SIGHUP to the door it started, 5 s, SIGTERM, 5 s,
// SIGKILL. The hang-up signal alone must end the whole chain.
TEST_F(DoorVisitTest, HungUpTheSynchronetWay) {
  std::string drop = DropFile("DOOR.SYS", DoorSys("COM1:", "2", "Jane", "60", "GR", "Tobble"));
  LineCaller caller(LineCaller::Kind::kPty, "wyrmhold", {host, "--dropfile", drop}, temp.path());
  ToTheFloor(caller);
  caller.Signal(SIGHUP);
  ExpectEndedPromptly(caller, 22);
  ExpectSettled(2, 2);
}

// WWIV's and Magicka's way: the BBS closes the pty.
TEST_F(DoorVisitTest, HungUpByThePtyClosing) {
  std::string drop = DropFile("DOOR.SYS", DoorSys("COM1:", "4", "Jane", "60", "GR", "Aldric"));
  LineCaller caller(LineCaller::Kind::kPty, "wyrmhold", {host, "--dropfile", drop}, temp.path());
  ToTheFloor(caller);
  caller.HangUp();
  ExpectEndedPromptly(caller, 22);
  ExpectSettled(4, 3);
}

// A caller who hangs up at the host's own menu ends the host at once.
TEST_F(DoorVisitTest, HungUpAtTheHostsMenu) {
  std::string drop = DropFile("DOOR.SYS", DoorSys("COM1:", "1", "Jane", "60", "GR", "Tobble"));
  LineCaller caller(LineCaller::Kind::kPty, "wyrmhold", {host, "--dropfile", drop}, temp.path());
  ToTheFloor(caller);
  caller.Type("Q");
  ASSERT_TRUE(caller.WaitFor("Your choice: "));
  caller.Signal(SIGHUP);
  ExpectEndedPromptly(caller, 22);
}

// A door-only telnet port as a sysop sets one up without a BBS: a
// super-server (socat here) takes the connection and becomes the telnet
// daemon (inetutils-telnetd), which runs a wrapper on its pty; the wrapper
// writes the drop file and starts the host in door mode.
TEST_F(DoorVisitTest, ThroughARealTelnetServer) {
  for (const char* needed : {"/usr/bin/socat", "/usr/sbin/telnetd"})
    if (!PathExists(needed)) GTEST_SKIP() << needed << " is not installed";
  const std::string wrapper = temp / "telnet-door";
  WriteFileBytes(wrapper,
                 "#!/bin/sh\n"
                 "echo $$ > " +
                     temp / "host.pid" +
                     "\n"
                     "printf '1\\r\\n0\\r\\n38400\\r\\ntelnetd\\r\\n1\\r\\n"
                     "Telnet Caller\\r\\nTobble\\r\\n50\\r\\n60\\r\\n1\\r\\n7\\r\\n' > " +
                     temp / "door32.sys" +
                     "\n"
                     "exec " +
                     BinDir() + "/wyrmhold " + host + " --dropfile " + temp / "door32.sys" +
                     " 2>>" + temp / "door.err" + "\n");
  chmod(wrapper.c_str(), 0755);
  const int port = FreeLoopbackPort();
  const std::string listen = "TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr";
  const std::string daemon = "EXEC:/usr/sbin/telnetd -h -E " + wrapper + ",nofork";
  pid_t server = fork();
  ASSERT_GE(server, 0);
  if (server == 0) {
    execl("/usr/bin/socat", "socat", listen.c_str(), daemon.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }

  TelnetCaller caller;
  ASSERT_TRUE(caller.Connect(port));
  ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.screen();
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitFor("Smash a key"));
  caller.Type(" ");
  ASSERT_TRUE(caller.WaitFor("Your Command"));
  caller.Type("V");
  ASSERT_TRUE(caller.WaitFor("Your command"));
  caller.Type("D");
  ASSERT_TRUE(caller.WaitFor("AMOUNT:"));
  caller.Type("50\r");
  ASSERT_TRUE(caller.WaitFor("Your command"));
  caller.Type("R");
  ASSERT_TRUE(caller.WaitFor("Your Command"));
  caller.Type("Q");
  ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.screen();
  EXPECT_NE(WithoutEscapes(caller.screen()).find("Gold in hand: 0   Gold in bank: 50"),
            std::string::npos)
      << caller.screen();
  caller.HangUp();

  // The daemon ends with the connection, and nothing of the door is left.
  int status = 0;
  bool ended = false;
  for (int i = 0; i < 400 && !ended; ++i) {
    ended = waitpid(server, &status, WNOHANG) == server;
    if (!ended) poll(nullptr, 0, 10);
  }
  if (!ended) {
    kill(server, SIGKILL);
    waitpid(server, &status, 0);
    ADD_FAILURE() << "the telnet daemon did not end";
  }
  const pid_t hostPid = std::stoi(ReadFileBytes(temp / "host.pid"));
  EXPECT_EQ(ProcessesOfSession(hostPid), std::vector<pid_t>{});
  ExpectSettled(7, 2);
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(HostPlayerRecord(players.Read(2)).goldInBank(), 50);
  EXPECT_EQ(ReadFileBytes(temp / "door.err"), "");
}

// A door-only telnet port gives each caller an account of their own, and the
// accounts share the game through its group, with umask 002: every file one
// caller's visit creates (the host's lock, player.dat, CASINO.PLY, the
// journal, the per-node files) must stay writable for the next caller's.
TEST_F(DoorVisitTest, CallersOfSeparateAccountsShareTheGameThroughItsGroup) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to play as other accounts";
  if (!PathExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const gid_t game = 64000;
  ASSERT_EQ(chmod(temp.path().c_str(), 0755), 0);
  std::filesystem::remove(host + "/player.dat");  // the first caller's host makes it
  // As the recipe has the sysop do it: chgrp -R, chmod -R g+rwX, g+s on folders.
  std::vector<std::string> tree = {host};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host))
    tree.push_back(entry.path().string());
  for (const std::string& path : tree) {
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0);
    ASSERT_EQ(lchown(path.c_str(), 0, game), 0);
    const mode_t mode = S_ISDIR(st.st_mode) ? 02775 : (st.st_mode & 0755) | 0020;
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
  }

  const mode_t umaskBefore = umask(002);
  const struct {
    uid_t account;
    const char* name;
    int player;
  } callers[] = {{64001, "Alice", 0}, {64002, "Bob", 1}, {64001, "Alice", 0}};
  for (const auto& c : callers) {
    SCOPED_TRACE(c.name);
    const std::string drop = DropFile("door32.sys", Door32Sys("1", "0", c.name, c.name, "1"));
    LineCaller caller(LineCaller::Kind::kPipes, "/usr/bin/setpriv",
                      {"--reuid=" + std::to_string(c.account), "--regid=" + std::to_string(game),
                       "--clear-groups", BinDir() + "/wyrmhold", host, "--dropfile", drop},
                      temp.path());
    ToTheFloor(caller);
    caller.Type("Q");
    EXPECT_TRUE(caller.WaitFor("Your choice: ")) << caller.output();
    caller.Type("q");
    EXPECT_EQ(caller.WaitExit(), 0);
    EXPECT_EQ(caller.errors(), "");
    ExpectSettled(1, c.player);
  }
  umask(umaskBefore);
}

// The process of `parent` started from `program`, once it is there.
pid_t ChildRunning(pid_t parent, const std::string& program) {
  for (int i = 0; i < 500; ++i) {
    for (const auto& entry : std::filesystem::directory_iterator("/proc")) {
      const std::string pid = entry.path().filename().string();
      if (pid.find_first_not_of("0123456789") != std::string::npos) continue;
      std::string stat;
      try {
        stat = ReadFileBytes(entry.path().string() + "/stat");
      } catch (...) {
        continue;
      }
      size_t close = stat.rfind(')');
      if (close == std::string::npos || stat.find("(" + program + ")") == std::string::npos)
        continue;
      if (std::stoi(stat.substr(close + 4)) == parent) return std::stoi(pid);
    }
    poll(nullptr, 0, 10);
  }
  return -1;
}

// A host started inside another program's process group (a shell script
// that runs it without exec) takes a group of its own for the visit: the
// hang-up it passes on reaches the visit's programs and never the shell.
TEST_F(DoorVisitTest, HungUpInsideAShellsGroup) {
  std::string drop = DropFile("DOOR.SYS", DoorSys("COM1:", "2", "Jane", "60", "GR", "Tobble"));
  for (LineCaller::Kind line : {LineCaller::Kind::kPty, LineCaller::Kind::kPipes}) {
    SCOPED_TRACE(line == LineCaller::Kind::kPty ? "pty" : "pipes");
    LineCaller caller(line, "/bin/sh",
                      {"-c", BinDir() + "/wyrmhold " + host + " --dropfile " + drop +
                                 "; echo \"the shell goes on after $?\""},
                      temp.path());
    ToTheFloor(caller);
    pid_t wyrmhold = ChildRunning(caller.pid(), "wyrmhold");
    ASSERT_GT(wyrmhold, 0);
    kill(wyrmhold, SIGHUP);
    EXPECT_TRUE(caller.WaitFor("the shell goes on after 22")) << caller.output();
    ExpectEndedPromptly(caller, 0);
    ExpectSettled(2, 2);
  }
}

}  // namespace
