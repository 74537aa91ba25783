// The caller's line as terminals and telnet clients speak it, through the
// kit's test door run as a real program over pipes: cursor and function
// keys, a lone Escape, telnet mode and UTF-8 mode, byte for byte.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "tests/kit/test_door.h"
#include "tests/support/run_program.h"

namespace {

using namespace std::string_literals;

const std::string kGreeting = "\x1b[0m\x1b[2J\x1b[HHello John O'Brien-Smith Jr.\r\nCommand? ";
const std::string kField = "L\r\nText: \x1b[1m\x1b[37m\x1b[44m          \x1b[10D";
const std::string kFieldEnd = "\x1b[0m\x1b[37m\x1b[40m\r\n";
const std::string kLeave = "Command? Q\r\n\x1b[0m";

ProgramResult RunDoor(const TempDir& dir, const std::string& keys) {
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  return RunProgram(kTestDoor, {"INFO.1"}, dir.path(), keys);
}

TEST(RemoteKeys, CursorAndFunctionKeysAreNoKeysAtAPromptOrInAField) {
  struct Case {
    const char* name;
    std::string keys;
    std::string after;  // what follows the greeting
  } cases[] = {
      // Down (ESC [ B), PageDown (ESC [ 6 ~), F1 (ESC O P), F6 (ESC [ 1 7 ~):
      // as letters, B and P and O were nothing here, but ~ and digits are.
      {"at a prompt", "\x1b[B\x1b[6~\x1bOP\x1b[17~\x1b[1;2DQ", "Q\r\n\x1b[0m"},
      {"in a field",
       "La\x1b[A"
       "b\x1b[D\x1b[3~\x1bOF"
       "c\r\x1b[CQ",
       kField + "abc" + kFieldEnd + "[abc]\r\n" + kLeave},
      {"ESC and a letter is Escape, then the letter",
       "Lab\x1b"
       "cd\rQ",
       kField + "ab\b \b\b \bcd" + kFieldEnd + "[cd]\r\n" + kLeave},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProgramResult r = RunDoor(dir, c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.out, kGreeting + c.after) << c.name;
  }
}

TEST(RemoteKeys, ALoneEscapeArrivesAfterAShortWait) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  // "cd" is typed only once the field has been seen erased: the Escape came
  // on its own, with nothing after it.
  ProgramResult r =
      RunWithCaller(kTestDoor, {"INFO.1"}, dir.path(),
                    {{"Command? ", "Lab\x1b"}, {"\b \b\b \b", "cd\r"}, {"[cd]", "Q"}});
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.out, kGreeting + kField + "ab\b \b\b \bcd" + kFieldEnd + "[cd]\r\n" + kLeave);
}

// The door's own requests on a raw telnet connection: WILL ECHO, WILL SGA,
// WILL BINARY, DO BINARY.
const std::string kNegotiation = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s;
const std::string kIac = "\xff";

TEST(TelnetMode, NegotiationsNeverReachAPromptOrAField) {
  ScopedEnvironment telnet("EWCASINO_TELNET", "1");
  struct Case {
    const char* name;
    std::string keys;
    std::string after;  // what follows the greeting
  } cases[] = {
      // A window size report holds a 'P' and an 'L' (80 x 76 rows).
      {"a window size report at a prompt", kIac + "\xfa\x1f\x00\x50\x00\x4c"s + kIac + "\xf0Q",
       "Q\r\n\x1b[0m"},
      {"offers at a prompt are refused", kIac + "\xfb\x1f" + kIac + "\xfd\x18Q",
       kIac + "\xfe\x1f" + kIac + "\xfc\x18Q\r\n\x1b[0m"},
      {"commands in a field",
       "La" + kIac + "\xf1" + kIac + "\xf6" + kIac +
           "\xfb\x1f"
           "b\rQ",
       kField + "a" + kIac +
           "\xfe\x1f"
           "b" +
           kFieldEnd + "[ab]\r\n" + kLeave},
      {"IAC IAC is the character 255, echoed doubled", "La" + kIac + kIac + "\r\0Q"s,
       kField + "a" + kIac + kIac + kFieldEnd + "[a" + kIac + kIac + "]\r\n" + kLeave},
      {"CR NUL and CR LF are one Enter each", "La\r\0Lb\r\nQ"s,
       kField + "a" + kFieldEnd + "[a]\r\nCommand? " + kField + "b" + kFieldEnd + "[b]\r\n" +
           kLeave},
  };
  for (const Case& c : cases) {
    TempDir dir;
    ProgramResult r = RunDoor(dir, c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.name;
    EXPECT_EQ(r.out, kNegotiation + kGreeting + c.after) << c.name;
  }
}

// A 'P' inside a window size report would pause the display for 15 seconds.
TEST(TelnetMode, NegotiationsDuringAFileDisplayAreNoKeys) {
  ScopedEnvironment telnet("EWCASINO_TELNET", "1");
  TempDir dir;
  WriteFileBytes(dir / "show.txt", std::string(200000, 'z'));
  ProgramResult r =
      RunDoor(dir, "F" + kIac + "\xfa\x1f\x00\x50\x00\x18"s + kIac + "\xf0" + kIac + "\xf6Q");
  EXPECT_LT(r.elapsedMs, 5000);
  EXPECT_EQ(r.out, kNegotiation + kGreeting +
                       "F\r\n\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n" +
                       std::string(200000, 'z') + kLeave);
}

TEST(TelnetMode, Every255OfShownArtIsDoubled) {
  ScopedEnvironment telnet("EWCASINO_TELNET", "1");
  TempDir dir;
  WriteFileBytes(dir / "show.txt",
                 "\xdb\xff\xff"
                 "a\xff");
  ProgramResult r = RunDoor(dir, "FQ");
  EXPECT_EQ(r.out, kNegotiation + kGreeting +
                       "F\r\n\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n" +
                       "\xdb\xff\xff\xff\xff"
                       "a\xff\xff" +
                       kLeave);
}

TEST(Utf8Mode, TheCallerGetsWhatTheLocalScreenShows) {
  ScopedEnvironment utf8("EWCASINO_CHARSET", "UTF-8");
  TempDir dir;
  // Card-border and shade characters, the four suits and a 255 (a blank).
  WriteFileBytes(dir / "show.txt", "\x1b[1;31m\xda\xc4\xbf\xb0\xdb\r\n\x03\x04\x05\x06\xff");
  ProgramResult r = RunDoor(dir, "FQ");
  EXPECT_EQ(r.out, kGreeting + "F\r\n\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n" +
                       "\x1b[1;31m┌─┐░█\r\n♥♦♣♠ " + kLeave);
}

TEST(Utf8Mode, OnlyTheNamedCharsetSwitchesItOn) {
  for (const char* charset : {"CP437", "utf-16", ""}) {
    ScopedEnvironment other("EWCASINO_CHARSET", charset);
    TempDir dir;
    WriteFileBytes(dir / "show.txt", "\x03\xdb");
    ProgramResult r = RunDoor(dir, "FQ");
    EXPECT_EQ(r.out,
              kGreeting + "F\r\n\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n\x03\xdb" + kLeave)
        << charset;
  }
}

TEST(CharsetAuto, TheDoorProbesOnceAndItsChildInheritsTheAnswer) {
  ScopedEnvironment charset("EWCASINO_CHARSET", "auto");
  TempDir dir;
  WriteFileBytes(dir / "show.txt", "\x03");
  std::filesystem::create_symlink(kTestDoor, dir / "kit_test_door");
  // The parent door (the launcher's place) runs another (the casino's).
  ProgramResult r = RunDoor(dir, "\x1b[1;2RDFQQ");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "\r\xc3\xa9\x1b[6n\r      \r" + kGreeting + "D\r\n" + kGreeting +
                       "F\r\n\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n\xe2\x99\xa5" + kLeave +
                       "Back\r\n" + kLeave);
}

}  // namespace
