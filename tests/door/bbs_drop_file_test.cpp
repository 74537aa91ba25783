// The drop files a BBS writes for a native door, read for the host's door
// mode: DOOR32.SYS and the intake's types with the node and alias they carry.
#include "door/bbs_drop_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/run_program.h"

namespace {

// Each row is a file built by Door32Sys and the caller it must give. The first field picks the
// line: "0" local, "1" streams, "2" socket. An alias that is empty or only blanks gives way to the
// real name, so "  " yields "Ada Lovelace", and a node of "x" leaves the node empty while the rest
// still reads.
TEST(ReadDoor32Sys, TakesTheLineTheNameAndTheTerminal) {
  const struct {
    std::vector<std::string> lines;
    CallerLineKind line;
    int socket;
    const char* name;
    TerminalMode graphics;
    std::optional<int> node;
  } cases[] = {
      {Door32Sys("2", "7", "Ada Lovelace", "Countess", "3"), CallerLineKind::kSocket, 7, "Countess",
       TerminalMode::kAnsi, 3},
      {Door32Sys("0", "0", "Ada Lovelace", "  ", "1", "45", "0"), CallerLineKind::kLocal, -1,
       "Ada Lovelace", TerminalMode::kPlain, 1},
      {Door32Sys("1", "3", "Ada Lovelace", "Ada", "12", "45", "2"), CallerLineKind::kStreams, -1,
       "Ada", TerminalMode::kAvatar, 12},
      {Door32Sys("2", " 0 ", "Bob", "", "x", "45", "3"), CallerLineKind::kSocket, 0, "Bob",
       TerminalMode::kAnsi, std::nullopt},  // RIP takes ANSI; a node that is no number
      {Door32Sys("2", "4", "Bob", "", "1", "45", "4"), CallerLineKind::kSocket, 4, "Bob",
       TerminalMode::kAnsi, 1},
  };
  for (const auto& c : cases) {
    BbsCaller caller = ReadDoor32Sys(c.lines, "door32.sys");
    SCOPED_TRACE(c.lines[0] + " " + c.lines[6]);
    EXPECT_EQ(caller.line, c.line);
    // The -1 in the local and streams rows is only a filler; the handle is compared just where the
    // line is a socket. Handle 0 counts as a real one.
    if (c.line == CallerLineKind::kSocket) {
      EXPECT_EQ(caller.socketHandle, c.socket);
    }
    EXPECT_EQ(caller.name, c.name);
    // The real name is kept even when an alias is shown: the first row has name "Countess" and
    // realName "Ada Lovelace".
    EXPECT_EQ(caller.realName, c.lines[5]);
    EXPECT_EQ(caller.graphics, c.graphics);
    EXPECT_EQ(caller.node, c.node);
    EXPECT_EQ(caller.minutesLeft, 45);
    EXPECT_EQ(caller.baudText, "38400");
  }
}

// Each file here differs from a good one in a single way: one line too few, an empty handle, or a
// negative handle.
TEST(ReadDoor32Sys, RefusesAShortFileAndATelnetLineWithoutAHandle) {
  std::vector<std::string> lines = Door32Sys("2", "7", "Ada", "", "1");
  lines.pop_back();
  EXPECT_THROW(ReadDoor32Sys(lines, "door32.sys"), FileError);
  EXPECT_THROW(ReadDoor32Sys(Door32Sys("2", "", "Ada", "", "1"), "door32.sys"), FileError);
  EXPECT_THROW(ReadDoor32Sys(Door32Sys("2", "-1", "Ada", "", "1"), "door32.sys"), FileError);
}

TEST(ReadBbsDropFile, ReadsEachTypeByItsOwnName) {
  TempDir dir;
  std::vector<std::string> shortDoorSys = DoorSys("COM1:", "4", "JANE DOE", "33", "NG", "", 31);
  std::vector<std::string> dorinfo = {"Board",   "Sys",  "Op", "COM0", "0 BAUD", "0", "MORGANA",
                                      "THE RED", "Town", "1",  "10",   "25",     "-1"};
  const std::vector<std::string> chain = ChainTxt({.alias = "Tobble",
                                                   .realName = "Tom Cobble",
                                                   .graphics = "1",
                                                   .seconds = "1799",
                                                   .speed = "9600",
                                                   .port = "1",
                                                   .system = "6"});
  const struct {
    const char* file;
    std::vector<std::string> lines;
    const char* name;
    CallerLineKind line;
    TerminalMode graphics;
    int minutes;
    std::optional<int> node;
  } cases[] = {
      {"DOOR.SYS", DoorSys("COM1:", "4", "Jane Doe", "33", "GR", "Lady Jane"), "Lady Jane",
       CallerLineKind::kStreams, TerminalMode::kAnsi, 33, 4},
      {"door.sys", shortDoorSys, "JANE DOE", CallerLineKind::kStreams, TerminalMode::kPlain, 33, 4},
      {"dorinfo3.def", dorinfo, "MORGANA THE RED", CallerLineKind::kLocal, TerminalMode::kAnsi, 25,
       3},
      // Line 32 is WWIV's network system number, no node.
      {"CHAIN.TXT", chain, "Tobble", CallerLineKind::kStreams, TerminalMode::kAnsi, 29,
       std::nullopt},
      {"Door32.Sys", Door32Sys("0", "0", "Real Name", "Handle", "9"), "Handle",
       CallerLineKind::kLocal, TerminalMode::kAnsi, 45, 9},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    // The folder's name plays no part in the type.
    WriteFileBytes(dir / c.file, Crlf(c.lines));
    BbsCaller caller = ReadBbsDropFile(dir / c.file);
    EXPECT_EQ(caller.name, c.name);
    EXPECT_EQ(caller.line, c.line);
    EXPECT_EQ(caller.graphics, c.graphics);
    EXPECT_EQ(caller.minutesLeft, c.minutes);
    EXPECT_EQ(caller.node, c.node);
  }
}

// A node 0 or a node line that is no number is no node, and the reader
// says where it looked; a file of a type without a node says so too.
TEST(ReadBbsDropFile, NoNodeIsNodeOneOfNobody) {
  TempDir dir;
  const std::vector<std::string> chain = ChainTxt({.alias = "Tobble", .system = "1234"});
  const std::vector<std::string> dorinfo = {"Board", "Sys",  "Op", "COM0", "0 BAUD", "0", "TOBBLE",
                                            "",      "Town", "1",  "10",   "25",     "-1"};
  const struct {
    std::string file;
    std::vector<std::string> lines;
    std::optional<int> node;
    std::string noNode;  // @ for the file's path
  } cases[] = {
      {"door32.sys", Door32Sys("1", "0", "Ada", "", " 7 "), 7, ""},
      {"door32.sys", Door32Sys("1", "0", "Ada", "", "0"), std::nullopt,
       "line 11 of @ (\"0\") names no node"},
      {"door32.sys", Door32Sys("1", "0", "Ada", "", "node 2"), std::nullopt,
       "line 11 of @ (\"node 2\") names no node"},
      {"door32.sys", Door32Sys("1", "0", "Ada", "", ""), std::nullopt,
       "line 11 of @ (\"\") names no node"},
      {"door32.sys", Door32Sys("1", "0", "Ada", "", "100000"), std::nullopt,
       "line 11 of @ (\"100000\") names no node"},
      {"DOOR.SYS", DoorSys("COM1:", "-3", "Jane", "33", "GR", ""), std::nullopt,
       "line 4 of @ (\"-3\") names no node"},
      {"DOOR.SYS", DoorSys("COM1:", "00", "Jane", "33", "GR", ""), std::nullopt,
       "line 4 of @ (\"00\") names no node"},
      {"DORINFO0.DEF", dorinfo, std::nullopt, "the name DORINFO0.DEF names no node"},
      {"DORINFO.DEF", dorinfo, std::nullopt, "the name DORINFO.DEF names no node"},
      {"CHAIN.TXT", chain, std::nullopt, "@ carries no node"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file + " " + c.noNode);
    WriteFileBytes(dir / c.file, Crlf(c.lines));
    BbsCaller caller = ReadBbsDropFile(dir / c.file);
    EXPECT_EQ(caller.node, c.node);
    std::string said = c.noNode;
    if (size_t at = said.find('@'); at != std::string::npos) said.replace(at, 1, dir / c.file);
    EXPECT_EQ(caller.noNode, said);
    std::remove((dir / c.file).c_str());
  }
}

TEST(ReadBbsDropFile, RefusesMissingUnknownAndShortFiles) {
  TempDir dir;
  EXPECT_THROW(ReadBbsDropFile(dir / "DOOR.SYS"), FileError);
  // The content is a good DOOR.SYS, so the refusal can only come from the name.
  WriteFileBytes(dir / "USER.TXT", Crlf(DoorSys("COM1:", "4", "Jane", "33", "GR", "")));
  EXPECT_THROW(ReadBbsDropFile(dir / "USER.TXT"), FileError);
  std::vector<std::string> lines = DoorSys("COM1:", "4", "Jane", "33", "GR", "");
  lines.resize(19);
  WriteFileBytes(dir / "DOOR.SYS", Crlf(lines));
  EXPECT_THROW(ReadBbsDropFile(dir / "DOOR.SYS"), FileError);
  // A FIFO in the drop file's place is refused at once, never waited on.
  ASSERT_EQ(mkfifo((dir / "door32.sys").c_str(), 0600), 0);
  // A plain blocking open for reading would wait here for a writer that never comes, and the test
  // would hang instead of failing.
  EXPECT_THROW(ReadBbsDropFile(dir / "door32.sys"), FileError);
}

}  // namespace
