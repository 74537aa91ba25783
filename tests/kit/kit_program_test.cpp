// The kit's test door run as a real program: the caller scripted over its
// standard streams (remote mode), and the intake's failure paths.
#include <gtest/gtest.h>

#include <algorithm>

#include "kit/session_end.h"
#include "tests/kit/test_door.h"
#include "tests/support/run_program.h"

namespace {

// What the door sends before it reads a key: reset, clear, home, the caller's name in mixed case
// and the prompt. Tests compare whole outputs against it, so one extra byte at the start fails
// them.
const std::string kGreeting = "\x1b[0m\x1b[2J\x1b[HHello John O'Brien-Smith Jr.\r\nCommand? ";

// Changes its own copy. It lets a file name written in lower case be found in an error text
// whatever case the door shows it in.
std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), ::tolower);
  return text;
}

TEST(DoorProgram, RemoteSessionOverPipes) {
  struct Case {
    const char* name;
    std::string keys;
    std::string after;  // what follows the greeting
  } cases[] = {
      {"leave", "Q", "Q\r\n\x1b[0m"},
      {"keys outside the list are not echoed", "xyzq", "Q\r\n\x1b[0m"},
      {"line input", "Lhello\rQ",
       "L\r\nText: \x1b[1m\x1b[37m\x1b[44m          \x1b[10Dhello\x1b[0m\x1b[37m\x1b[40m\r\n"
       "[hello]\r\nCommand? Q\r\n\x1b[0m"},
      {"telnet CR LF is one Enter", "Lab\r\nQ",
       "L\r\nText: \x1b[1m\x1b[37m\x1b[44m          \x1b[10Dab\x1b[0m\x1b[37m\x1b[40m\r\n"
       "[ab]\r\nCommand? Q\r\n\x1b[0m"},
      {"a child gets the bytes typed after the key", "RABCQ", "R\r\nABC\r\nCommand? Q\r\n\x1b[0m"},
  };
  // The file is written as info.1 and asked for as INFO.1, so these runs also depend on a name
  // lookup that ignores case.
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
    ProgramResult r = RunProgram(kTestDoor, {"INFO.1"}, dir.path(), c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.out, kGreeting + c.after) << c.name;
    EXPECT_EQ(r.err, "") << c.name;
  }
}

// With no keys the input ends at once. The output must be the greeting alone, because a caller who
// has gone gets no closing reset. The 5000 ms limit is looser than the one-second bound, which
// tells a slow door from a stuck one.
TEST(DoorProgram, ClosingTheInputEndsTheDoorWithinASecond) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  ProgramResult r = RunProgram(kTestDoor, {"info.1"}, dir.path(), "", 5000);
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, ExitStatusOf(SessionEnd::kCarrier));
  EXPECT_LT(r.elapsedMs, 1000);
  EXPECT_EQ(r.out, kGreeting);
}

TEST(DoorProgram, HugeMinutesAreTakenAsTheyStand) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("99999999", "COM1"));
  // M shows the minutes and Q leaves; the eight digits must come back without a cap or a wrap.
  ProgramResult r = RunProgram(kTestDoor, {"info.1"}, dir.path(), "MQ");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Minutes99999999\r\n"), std::string::npos);
}

// The message shows the name without leading blanks and in upper case. An existing node.dat fails
// by its name, a wildcard is not expanded even with two matches, and a DOS path does not fall back
// to the info.1 in the working directory.
TEST(DoorProgram, IntakeFailureGoesToStandardErrorOnly) {
  struct Case {
    std::string argument;
    std::vector<std::string> files;
    std::string shown;
  } cases[] = {
      {"nope.1", {}, "NOPE.1"},
      {"  node.dat", {"node.dat"}, "NODE.DAT"},
      {"info.*", {"info.1", "info.2"}, "INFO.*"},
      {"c:\\bbs\\info.1", {"info.1"}, "C:\\BBS\\INFO.1"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    // The contents are valid for INFO.1, so a failure comes from the name and not from the bytes.
    for (const std::string& f : c.files) WriteFileBytes(dir / f, TestDoorInfo("20", "COM1"));
    ProgramResult r = RunProgram(kTestDoor, {c.argument}, dir.path(), "Q");
    EXPECT_NE(r.exitCode, 0) << c.argument;
    EXPECT_EQ(r.out, "") << c.argument;
    EXPECT_EQ(r.err, "\nERROR: " + c.shown + " not found or BBS type not recognized.\n")
        << c.argument;
  }
}

TEST(DoorProgram, ShortOrOddDropFilesNeverCrashOrHang) {
  const std::string kShort = "read past end of file";
  struct Case {
    const char* name;
    std::string file;
    std::string bytes;
    std::string error;  // empty: the door runs
  } cases[] = {
      {"three lines of ten", "info.1", "1\r\n2\r\n3\r\n", kShort},
      {"empty", "info.1", "", kShort},
      {"a short PCBOARD record", "pcboard.sys", std::string(100, 'x'), kShort},
      {"a short DOOR.SYS", "door.sys", "COM1:\r\n2400\r\n", kShort},
      {"binary bytes", "info.1", std::string("\x00\xff\x1b\r\n", 5) + std::string(9, '\n'), ""},
      {"a line of a megabyte", "info.1",
       "1\r\n3\r\nx\r\ny\r\n20\r\n" + std::string(1 << 20, 'A') + "\r\nj\r\nk\r\nCOM1\r\n9600\r\n",
       "line 6 is longer than 4096 bytes"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / c.file, c.bytes);
    ProgramResult r = RunProgram(kTestDoor, {c.file}, dir.path(), "Q", 5000);
    EXPECT_FALSE(r.timedOut) << c.name;
    if (c.error.empty()) {
      EXPECT_EQ(r.exitCode, 0) << c.name;
      continue;
    }
    EXPECT_NE(r.exitCode, 0) << c.name;
    EXPECT_LT(r.exitCode, 128) << c.name << ": a clean exit, not a signal";
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_NE(Lower(r.err).find(c.file), std::string::npos) << c.name << ": " << r.err;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << c.name << ": " << r.err;
    // One line end means one message, with no second error following the first.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name;
  }
}

// The directory stays empty, so the name Unknown and the 20 minutes are the door's own defaults.
// The pieces are searched for one by one because screen control sequences stand among them.
TEST(DoorProgram, NoCommandLineIsLocalModeOnTheConsole) {
  TempDir dir;
  ProgramResult r = RunProgram(kTestDoor, {}, dir.path(), "Q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Unknown"), std::string::npos);
  EXPECT_NE(r.out.find("Local Mode"), std::string::npos);
  EXPECT_NE(r.out.find(" 20 min. "), std::string::npos);
  EXPECT_NE(r.out.find("Hello Unknown\r\n"), std::string::npos);
}

}  // namespace
