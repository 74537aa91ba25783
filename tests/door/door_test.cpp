// Drop-file intake and kit set-up: every drop-file type from a real file,
// the detection order, local mode, FileExists, and the set-up tables.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "door/door_setup.h"
#include "door/drop_file.h"
#include "door/fexist.h"
#include "door/text_helpers.h"
#include "platform/file_error.h"
#include "tests/support/run_program.h"

namespace {

// Lines numbered from 1; every line not named holds "x".
std::string NumberedLines(size_t count, const std::map<size_t, std::string>& named) {
  // The filler makes a wrong line visible: an expected "x" means the fact was taken from a line
  // the case did not name. Numbers must lie in 1 to count, since number - 1 indexes the vector
  // unchecked.
  std::vector<std::string> lines(count, "x");
  for (const auto& [number, text] : named) lines[number - 1] = text;
  return Crlf(lines);
}

// A fixed record of 127 bytes with its facts at set offsets, counted from 0: graphics flag at 11,
// speed at 18, name at 84, minutes at 109 and port at 125. Each replace puts in as many characters
// as it takes out, so later offsets stay put; hence the blank after "9600".
std::string PcboardRecord() {
  std::string r(127, ' ');
  r[11] = 'Y';
  r.replace(18, 5, "9600 ");
  r.replace(84, 9, "EVE SMITH");
  // The minutes are one raw byte, not digits. The case expects "200", so the reader must take the
  // byte as unsigned; as a signed char it would be -56.
  r[109] = static_cast<char>(200);
  r[125] = '2';
  return r;
}

// Every test gets its own empty folder as working directory, so relative names work. The order of
// the members matters: inDir_ needs the path of dir_, and since members are destroyed in reverse,
// it goes before the folder does.
class IntakeTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedWorkingDirectory inDir_{dir_.path()};
};

// One run of the intake: the file to lay out, the command line to give, and the facts that must
// come back. The file name and the command line are separate so that they can differ in letter
// case, or the line can be a wildcard.
struct IntakeCase {
  const char* name;
  std::string file;  // created in the working directory ("" for none)
  std::string bytes;
  std::string commandLine;
  DoorCall expected;
};

// Fills DoorCall by position, so the arguments must keep the order of its members. The alias
// defaults to empty because few types carry one.
DoorCall Facts(const std::string& path, int16_t type, const std::string& name,
               const std::string& location, const std::string& baud, const std::string& port,
               const std::string& graphics, const std::string& minutes,
               const std::string& alias = "") {
  return DoorCall{path, type, name, location, baud, port, graphics, minutes, alias};
}

TEST_F(IntakeTest, EveryTypeReadsItsFacts) {
  // Some facts are converted on the way. Type 4 holds a speed code: "3" becomes "9600 Baud" and
  // "2" becomes "1200 Baud", while "5" and "38400" pass through as they are. Type 6 holds seconds,
  // so 1799 becomes "29". Type 9 mode "1" becomes graphics "0", and modes "2" and "3" become "1".
  // Minutes are not checked as numbers: "abc" comes back as "abc".
  const IntakeCase cases[] = {
      {"type 1", "dorinfo1.def",
       NumberedLines(
           12,
           {{4, "COM2"}, {5, "2400 BAUD,N,8,1"}, {7, "JOHN"}, {8, "DOE"}, {10, "1"}, {12, "45"}}),
       "dorinfo1.def", Facts("DORINFO1.DEF", 1, "JOHN DOE", "", "2400 BAUD,N,8,1", "2", "1", "45")},
      {"type 2 with GR", "door.sys",
       NumberedLines(20, {{1, "COM1:"}, {2, "19200"}, {10, "JANE ROE"}, {19, "33"}, {20, "GR"}}),
       "door.sys", Facts("DOOR.SYS", 2, "JANE ROE", "", "19200 Baud", "1", "1", "33")},
      {"type 2 with NG is plain", "door.sys", NumberedLines(20, {{1, "COM1:"}, {20, "NG"}}),
       "DOOR.SYS", Facts("DOOR.SYS", 2, "x", "", "x Baud", "1", "", "x")},
      {"type 2 with RIP is ANSI", "door.sys", NumberedLines(20, {{1, "COM"}, {20, "RIP"}}),
       "DOOR.SYS", Facts("DOOR.SYS", 2, "x", "", "x Baud", "", "1", "x")},
      {"type 3 under a directory", "bbs/info.bbs",
       NumberedLines(9,
                     {{1, "Al Pha"}, {2, "9600"}, {3, "3"}, {5, "FALSE"}, {7, "50"}, {8, "TRUE"}}),
       "bbs/info.bbs", Facts("BBS/INFO.BBS", 3, "Al Pha", "", "9600", "3", "1", "50")},
      {"type 3 local marker", "bbs/info.bbs", NumberedLines(9, {{3, "3"}, {5, "TRUE"}}),
       "bbs/info.bbs", Facts("BBS/INFO.BBS", 3, "x", "", "x", "0", "", "x")},
      {"type 4", "callinfo.bbs",
       NumberedLines(29,
                     {{1, "BOB"}, {2, "3"}, {5, "25"}, {6, "COLOR"}, {28, "REMOTE"}, {29, "COM2"}}),
       "callinfo.bbs", Facts("CALLINFO.BBS", 4, "BOB", "", "9600 Baud", "2", "1", "25")},
      {"type 4 speed 5, mono, local", "callinfo.bbs",
       NumberedLines(29, {{2, "5"}, {6, "MONO"}, {28, "LOCAL"}, {29, "COM2"}}), "callinfo.bbs",
       Facts("CALLINFO.BBS", 4, "x", "", "5", "0", "", "x")},
      {"type 4 speeds 1, 2 and 4", "callinf.1", NumberedLines(29, {{2, "2"}}), "callinf.1",
       Facts("CALLINF.1", 4, "x", "", "1200 Baud", "x", "1", "x")},
      {"type 4 speed beyond 16 bits", "callinf.1", NumberedLines(29, {{2, "38400"}}), "callinf.1",
       Facts("CALLINF.1", 4, "x", "", "38400", "x", "1", "x")},
      {"type 5", "sfdoors.dat",
       NumberedLines(11, {{2, "CAROL"}, {5, "14400"}, {6, "1"}, {7, "60"}, {10, "TRUE"}}),
       "sfdoors.dat", Facts("SFDOORS.DAT", 5, "CAROL", "", "14400 Baud", "1", "1", "60")},
      {"type 6", "chain.txt",
       NumberedLines(
           32, {{2, "`2Dragon"}, {3, "DAVE"}, {14, "1"}, {16, "1799"}, {20, "2400"}, {21, "1"}}),
       "chain.txt", Facts("CHAIN.TXT", 6, "DAVE", "", "2400", "1", "1", "29", "`2Dragon")},
      {"type 7", "pcboard.sys", PcboardRecord() + "more bytes", "pcboard.sys",
       Facts("PCBOARD.SYS", 7, "EVE SMITH", "", "9600", "2", "1", "200")},
      {"type 8", "dobbs.bat", "DOBBS 2400 1 extra\r\n", "dobbs.bat",
       Facts("DOBBS.BAT", 8, "Unknown", "", "2400", "1", "1", "180")},
      {"type 8 with two words: no port", "dobbs.bat", "DOBBS 2400\r\n", "dobbs.bat",
       Facts("DOBBS.BAT", 8, "Unknown", "", "2400", "", "1", "180")},
      {"type 9", "info.1",
       Crlf({"7", "3", "x", "x", "20", "`4Bob", "john", "doe", "COM1", "38400"}), "info.1",
       Facts("INFO.1", 9, "john doe", "", "38400", "1", "1", "20", "`4Bob")},
      {"type 9 mono", "info.12", Crlf({"7", "1", "x", "x", "abc", "", "a", "b", "COM0", ""}),
       "INFO.12", Facts("INFO.12", 9, "a b", "", "", "0", "0", "abc", "")},
      {"INFO.BBS without a directory is type 9", "info.bbs",
       Crlf({"7", "2", "x", "x", "5", "al", "f", "l", "COM3", "9600"}), "info.bbs",
       Facts("INFO.BBS", 9, "f l", "", "9600", "3", "1", "5", "al")},
      {"a wildcard naming one file", "dorinfo1.def",
       NumberedLines(12, {{4, "COM1"}, {7, "A"}, {8, "B"}}), "DORINFO?.DEF",
       Facts("DORINFO?.DEF", 1, "A B", "", "x", "1", "x", "x")},
      {"no command line: local mode", "", "", "",
       Facts("No file Name", 0, "Unknown", "Nowhere", "0 BAUD,N,8,1", "0", "1", "20")},
      {"blanks only: local mode", "", "", "   ",
       Facts("No file Name", 0, "Unknown", "Nowhere", "0 BAUD,N,8,1", "0", "1", "20")},
  };
  // The cases share one working directory, so each pass clears what an earlier one may have left
  // before it lays out its own file.
  for (const IntakeCase& c : cases) {
    std::filesystem::remove_all("bbs");
    if (!c.file.empty()) {
      // A bare file name has an empty parent path; "." stands in for it, and as that folder exists
      // nothing is created.
      std::filesystem::create_directories(std::filesystem::path(c.file).parent_path().empty()
                                              ? "."
                                              : std::filesystem::path(c.file).parent_path());
      WriteFileBytes(c.file, c.bytes);
    }
    // A new DoorCall for each case, so no fact from the case before can pass for one just read.
    DoorCall call;
    // Stops the whole test on a refusal, since the facts below would then mean nothing.
    ASSERT_TRUE(TakeDropFile(c.commandLine, call)) << c.name;
    const DoorCall& e = c.expected;
    EXPECT_EQ(call.dropFilePath, e.dropFilePath) << c.name;
    EXPECT_EQ(call.dropFileType, e.dropFileType) << c.name;
    EXPECT_EQ(call.callerName, e.callerName) << c.name;
    EXPECT_EQ(call.callerLocation, e.callerLocation) << c.name;
    EXPECT_EQ(call.baudText, e.baudText) << c.name;
    EXPECT_EQ(call.comPort, e.comPort) << c.name;
    EXPECT_EQ(call.graphicsMode, e.graphicsMode) << c.name;
    EXPECT_EQ(call.minutesLeft, e.minutesLeft) << c.name;
    EXPECT_EQ(call.gameAlias, e.gameAlias) << c.name;
    // Takes the file away again, so a wildcard or a local-mode case meets no leftovers.
    if (!c.file.empty()) std::filesystem::remove(c.file);
  }
}

// A path can fit several types, and the later test wins: "C:\DOOR.SYS\CHAIN.TXT" fits 2 and 6 and
// gives 6. INFO.BBS is type 3 only with a folder before it and type 9 without. Type 5 needs more
// than either part alone, as NODE.DAT and SF.TXT both give -1. INFO counts for type 9 only at the
// very start, so XINFO.1 gives -1.
TEST(DropFileType, LastMatchingTestDecides) {
  const std::pair<std::string, int> cases[] = {
      {"DORINFO1.DEF", 1},
      {"C:\\SOME\\DORINFO\\X", 1},
      {"DOOR.SYS", 2},
      {"C:\\BBS\\INFO.BBS", 3},
      {"INFO.BBS", 9},
      {"CALLINFO.BBS", 4},
      {"SFNODE.DAT", 5},
      {"NODE.DAT", -1},
      {"SF.TXT", -1},
      {"CHAIN.TXT", 6},
      {"C:\\DOOR.SYS\\CHAIN.TXT", 6},
      {"PCBOARD.SYS", 7},
      {"DOBBS.BAT", 8},
      {"INFO.1", 9},
      {"INFO", 9},
      {"/BBS/INFO.1", -1},
      {"XINFO.1", -1},
      {"", -1},
  };
  for (const auto& [path, type] : cases) EXPECT_EQ(DropFileType(path), type) << path;
}

TEST_F(IntakeTest, FailurePathKeepsTypeMinusOne) {
  WriteFileBytes("node.dat", "x\r\n");
  WriteFileBytes("info.1", "x\r\n");
  WriteFileBytes("info.2", "x\r\n");
  // Three ways to fail: no such file, a file of no known type, and wildcards that fit both info.1
  // and info.2.
  for (const char* line : {"nope.1", "node.dat", "info.*", "INFO.?"}) {
    DoorCall call;
    EXPECT_FALSE(TakeDropFile(line, call)) << line;
    EXPECT_EQ(call.dropFileType, -1) << line;
  }
  DoorCall call;
  // The failed call still holds the path, without its leading blanks and in capitals, and the
  // message is built from that.
  EXPECT_FALSE(TakeDropFile("  nope.1", call));
  EXPECT_EQ(IntakeFailureMessage(call), "ERROR: NOPE.1 not found or BBS type not recognized.");
}

// A known type with too few lines throws instead of returning false: type 9 needs ten lines and
// this file has two.
TEST_F(IntakeTest, ShortFileIsAnErrorNamingTheFile) {
  WriteFileBytes("info.1", "1\r\n2\r\n");
  DoorCall call;
  // A plain try block instead of EXPECT_THROW, because the text of the error is checked too.
  try {
    TakeDropFile("info.1", call);
    ADD_FAILURE() << "no error";
  } catch (const FileError& e) {
    EXPECT_NE(std::string(e.what()).find("info.1"), std::string::npos) << e.what();
  }
}

// Letter case and the kind of slash do not matter, but the count does: "TEMP.*" fits Temp.1 and
// temp.22 and is false, while "temp.2?" fits only temp.22 and is true. A folder that is absent
// gives false, not an error.
TEST_F(IntakeTest, FileExistsWantsExactlyOneEntry) {
  WriteFileBytes("Temp.1", "");
  WriteFileBytes("temp.22", "");
  std::filesystem::create_directory("sub");
  WriteFileBytes("sub/One.Txt", "");
  // A folder named like a drop file must not count, by its plain name or through "info.?".
  std::filesystem::create_directory("info.9");
  const std::pair<std::string, bool> cases[] = {
      {"TEMP.1", true},     {"temp.1", true},        {"TEMP.*", false}, {"temp.2?", true},
      {"*.1", true},        {"nothing.*", false},    {"absent", false}, {"SUB\\ONE.TXT", true},
      {"sub/o*.txt", true}, {"nosuch/*.txt", false}, {"info.9", false}, {"info.?", false},
  };
  for (const auto& [name, exists] : cases) EXPECT_EQ(FileExists(name), exists) << name;
}

// The whole run of digits at the end counts, so INFO.305 gives 305 and not 5; digits earlier in
// the path, as in X7, do not. No digit at the end gives 0.
TEST(NodeNumber, AllTrailingDigits) {
  const std::pair<std::string, int> cases[] = {
      {"INFO.1", 1}, {"INFO.12", 12}, {"INFO.", 0}, {"NO FILE NAME", 0}, {"C:\\X7\\INFO.305", 305},
  };
  for (const auto& [path, node] : cases) EXPECT_EQ(NodeNumber(path), node) << path;
}

// An empty optional means the line names no record. The highest number taken is 32766, and a
// number too big for an int is refused rather than wrapped. Blanks around the digits are allowed,
// but a tab, a sign, a point or a second word is not.
TEST(HostPlayerNumber, OnlyAWholeNumberInRangeNamesARecord) {
  const std::pair<std::string, std::optional<int>> cases[] = {
      {"0", 0},         {"4", 4},      {" 12 ", 12},         {"007", 7},
      {"32766", 32766}, {"32767", {}}, {"99999999999", {}},  {"", {}},
      {"   ", {}},      {"-1", {}},    {"+1", {}},           {"2.0", {}},
      {"2e0", {}},      {"&H2", {}},   {"1 victim.txt", {}}, {"1\t", {}},
      {"Sysop", {}},
  };
  for (const auto& [line, number] : cases) EXPECT_EQ(HostPlayerNumber(line), number) << line;
}

// Other letters are lowered as well, so "MARY" becomes "Mary". Leading blanks stay, and the letter
// after them gets its capital.
TEST(ProperName, CapitalAfterApostropheBlankHyphenPoint) {
  const std::pair<std::string, std::string> cases[] = {
      {"john o'brien-smith jr.", "John O'Brien-Smith Jr."},
      {"MARY ANN", "Mary Ann"},
      {"j.r.r. tolkien", "J.R.R. Tolkien"},
      {"", ""},
      {"  x", "  X"},
  };
  for (const auto& [in, out] : cases) EXPECT_EQ(ProperName(in), out) << in;
}

// The count is a cap: text past the last piece is dropped, not joined to it, so "a b c d" cut to 3
// ends in "c". Fewer pieces are not padded out. The parentheses around Words{...} keep the macro
// from splitting at the commas inside the braces.
TEST(SplitWords, KeepsEmptyPiecesUpToTheCount) {
  using Words = std::vector<std::string>;
  EXPECT_EQ(SplitWords("DOBBS 2400 1", 3, ' '), (Words{"DOBBS", "2400", "1"}));
  EXPECT_EQ(SplitWords("a  b", 3, ' '), (Words{"a", "", "b"}));
  EXPECT_EQ(SplitWords("a b c d", 3, ' '), (Words{"a", "b", "c"}));
  EXPECT_EQ(SplitWords("one", 3, ' '), (Words{"one"}));
  EXPECT_EQ(SplitWords("a,b", 3, ','), (Words{"a", "b"}));
  EXPECT_EQ(SplitWords("a b", 0, ' '), Words{});
}

// The mode is compared as a whole text, so "10" and "1 " get a blank label although both begin
// with "1". Mode "9" shares the label of "2", and multitasker 7 falls back to the one for 0.
TEST(KitSetUp, BannerLabels) {
  struct Case {
    std::string mode;
    int multitasker;
    std::string at66;
    std::string at74;
  } cases[] = {
      {"0", 0, "(ASCII)", " (DOS)"},  {"1", 1, " (ANSI)", " (WIN)"}, {"2", 2, "  (AVT)", "  (DV)"},
      {"9", 3, "  (AVT)", "(DDOS)"},  {"", 4, "       ", " (PCM)"},  {"10", 5, "       ", "(OS/2)"},
      {"1 ", 7, "       ", " (DOS)"},
  };
  for (const Case& c : cases) {
    std::string banner = KitBanner(c.mode, c.multitasker);
    // The size is asserted first because substr throws when it starts past the end. The columns 66
    // and 74 count from 1, hence 65 and 73 below.
    ASSERT_EQ(banner.size(), 80u);
    EXPECT_EQ(banner.substr(0, 16), " Easy-Door v2.62");
    EXPECT_EQ(banner.substr(65, 7), c.at66) << c.mode;
    EXPECT_EQ(banner.substr(73, 6), c.at74) << c.multitasker;
  }
}

// The two starts differ in length by one character, so the rest of the banner has to make up the
// difference to end at 79, one short of the kit's own 80.
TEST(KitSetUp, ProductBannersAre79Characters) {
  for (const std::string start : {" Ember Wyvern Casino  V1.6", " Ember Wyvern Casino  V1.40"}) {
    std::string banner = ProductBanner(start);
    EXPECT_EQ(banner.size(), 79u);
    EXPECT_EQ(banner.substr(0, start.size()), start);
  }
}

TEST(KitSetUp, TheTwentySettings) {
  DoorSettings expected{55, 15, 120, 18, 72, 23, 1, 27, 1, 0, 5, 1, 120, 1, 0, 0, 1, 42, 1, 1};
  EXPECT_EQ(BuildDoorSettings(0), expected);
  // Only the last of the twenty settings follows the argument: 1 for 0, and 0 for 1. Comparing the
  // whole set also shows that the others stay the same.
  expected[19] = 0;
  EXPECT_EQ(BuildDoorSettings(1), expected);
}

// The messages mix fixed texts with facts of the call: the caller's name goes into 3 and 30, the
// banner into 24, and location, speed, port, graphics and minutes into 31 to 35 as plain text.
TEST(KitSetUp, TheThirtySevenMessages) {
  DoorCall call{"INFO.1", 9, "Ann Lee", "Here", "9600", "1", "1", "30", ""};
  DoorMessages m = BuildDoorMessages(call, "BANNER");
  // Numbered from 1. Messages 4 and 5 are empty but keep their places, or all later numbers would
  // shift. In message 2 the blank after \xfe also ends the hex escape; without it the E of ESC
  // would be read as a further digit.
  const std::pair<int, std::string> cases[] = {
      {1, "\f\r\n\r\nSysop Chat Mode Entered..."},
      {2, "\xfe ESC to End Chat Mode\r\n"},
      {3, "\r\nHello Ann Lee, this is the Sysop.\r\n"},
      {4, ""},
      {5, ""},
      {6, "\r\n\r\nSysop Chat Mode Ended.\r\n"},
      {7, "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds."},
      {8, "\r\n**** User inactivity timeout, Hanging Up..."},
      {9, "ERROR: "},
      {10, "\fPress S to Stop or P to Pause\r\n"},
      {11, "\fPress P to Pause\r\n"},
      {12, "P"},
      {13, "S"},
      {14, " Hanging Up..."},
      {15, "No Carrier, Communication Lost."},
      {16, "\r\n\r\nData file not found.\r\n"},
      {17, "  Returning to BBS..."},
      {18, "Exceeded  "},
      {19, "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n"},
      {20, "More Y/n? "},
      {21, "Y"},
      {22, "N"},
      {23, std::string(12, '\b')},
      {24, "BANNER"},
      {25, " Paused   "},
      {26, "\r\nThe Sysop has shelled to DOS..."},
      {27, "Sysop DOS Shell Function:\r\n\r\nType EXIT to return to door"},
      {28, "\r\nThe Sysop has Returned from DOS, Thanks for Waiting!"},
      {29, "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n"},
      {30, "Ann Lee"},
      {31, "Here"},
      {32, "9600"},
      {33, "1"},
      {34, "1"},
      {35, "30"},
      {36, "Local Mode"},
      {37, " min. "},
  };
  for (const auto& [n, text] : cases) EXPECT_EQ(m[static_cast<size_t>(n - 1)], text) << n;
}

}  // namespace
