// The real vexmoor on a caller's line that is a raw telnet connection, and
// for a caller whose terminal decodes UTF-8.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/text_file.h"
#include "terminal/cp437.h"
#include "tests/casino/casino_dir.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/run_program.h"

namespace {

using namespace std::string_literals;

// The entrance S-topped after the art, the entrance and title keys.
const std::string kToFloor = "S  ";

class TerminalModesSession : public ::testing::Test {
 protected:
  void SetUp() override {
    casino.WriteConfig();
    GameOptions options;
    options.baseBetLimit = 100;
    options.baseWinLimit = 1000;
    casino.WriteOptions(options);
    casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                             HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                             HostPlayer("Bob", 1500, 2500, 3, 17)});
    casino.WriteDropFile(DropFacts{});
    // Box drawing, the suits and shades, as the entrance art holds them.
    WriteFileBytes(casino / "embrcas.ans",
                   "\x1b[1;31m\xc9\xcd\xbb\x03\x04\x05\x06\xb0\xdb\x1b[0m\r\n");
  }

  ProgramResult Visit(const std::string& keys) {
    ProgramResult r = casino.Run(keys);
    EXPECT_FALSE(r.timedOut);
    EXPECT_EQ(r.exitCode, 0) << r.err;
    return r;
  }

  CasinoDir casino;
};

TEST_F(TerminalModesSession, Utf8CallerSeesTheEntranceTitleAndFloorAsTheLocalScreenShowsThem) {
  std::string bytes = Visit(kToFloor + "R").out;
  std::string shown;
  {
    ScopedEnvironment utf8("EWCASINO_CHARSET", "UTF-8");
    shown = Visit(kToFloor + "R").out;
  }
  EXPECT_EQ(shown, Utf8Screen().Translate(bytes));
  EXPECT_NE(shown.find("\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n"
                       "\x1b[1;31m╔═╗♥♦♣♠░█\x1b[0m\r\n"),
            std::string::npos)
      << shown;
}

// A window size report holds a 'P' (80 columns), which at the Blackjack
// prompt once showed "Not finnished with that one yet", and would pause the
// entrance art.
TEST_F(TerminalModesSession, TelnetNegotiationsAtTheFloorAndATableAreNoKeys) {
  const std::string windowSize = "\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s;
  std::string plain = Visit(kToFloor + "BLR").out;
  ProgramResult r;
  {
    ScopedEnvironment telnet("EWCASINO_TELNET", "1");
    // During the entrance art, at its "Press a key", at the title's key, at
    // the floor, at the table and back at the floor.
    r = Visit(windowSize + "S" + windowSize + " " + windowSize + " " + windowSize + "B" +
              windowSize + "L" + windowSize + "R");
  }
  const std::string negotiation = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s;
  EXPECT_EQ(r.out, negotiation + plain);
  EXPECT_EQ(r.out.find("finnished"), std::string::npos);
}

// Down is ESC [ B, Up ESC [ A: once the letters B and A, Down opened the
// Blackjack table from the floor.
TEST_F(TerminalModesSession, CursorKeysAtTheFloorAreNoKeys) {
  std::string plain = Visit(kToFloor + "R").out;
  EXPECT_EQ(Visit(kToFloor + "\x1b[B\x1b[A\x1bOB\x1b[6~R").out, plain);
}

// Art with cursor moves and colours, as the real entrance art has them.
const std::string kMovingArt =
    "\x1b[0;31m\x1b[2;1H\xc9\xcd\xbb\x1b[2;78H\xba\x1b[3;6H\x1b[1;33mX\x1b[5C\x1b[0mY\r\n";

TEST_F(TerminalModesSession, APlainCallerGetsNoEscapeSequenceInAWholeVisit) {
  WriteFileBytes(casino / "embrcas.ans", kMovingArt);
  DropFacts plain;
  plain.graphics = "1";
  casino.WriteDropFile(plain);
  std::string out = Visit(kToFloor + "BLR").out;
  EXPECT_EQ(out.find('\x1b'), std::string::npos) << out;
  EXPECT_NE(out.find("\r\n\xc9\xcd\xbb" + std::string(74, ' ') + "\xba\r\n     X     Y\r\n"),
            std::string::npos)
      << out;
  EXPECT_NE(out.find("Your Command, Bob?  :"), std::string::npos) << out;
}

TEST_F(TerminalModesSession, AnAvatarCallerGetsAvatarCodesAndNoAnsi) {
  WriteFileBytes(casino / "embrcas.ans", kMovingArt);
  WriteTextLines(casino / "CHAIN.TXT", ChainTxt({.userNumber = "4",
                                                 .alias = "Bob",
                                                 .realName = "",
                                                 .graphics = "2",
                                                 .seconds = "3600",
                                                 .speed = "",
                                                 .port = "1",
                                                 .system = ""}));
  ProgramResult r = casino.Run(kToFloor + "BLR", "CHAIN.TXT");
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.find('\x1b'), std::string::npos) << r.out;
  // The art: red, a move to row 2, one to row 2 column 78, bright yellow
  // at row 3 column 6, five columns right, the colours reset.
  EXPECT_NE(r.out.find("\x16\x01\x04\x16\x08\x02\x01\xc9\xcd\xbb\x16\x08\x02\x4e\xba"
                       "\x16\x08\x03\x06\x16\x01\x0eX\x16\x06\x16\x06\x16\x06\x16\x06\x16\x06"
                       "\x16\x01\x07Y\r\n"),
            std::string::npos)
      << r.out;
  // The floor's prompt: the name in bright green.
  EXPECT_NE(r.out.find("Your Command, \x16\x01\x0a"
                       "Bob?  :"),
            std::string::npos)
      << r.out;
}

}  // namespace
