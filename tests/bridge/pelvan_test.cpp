// pelvan run as the real program on real files: a casino folder as working
// directory, the host game's player file beside it.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/run_program.h"

namespace {

constexpr size_t kRecord = 236;

void Put(std::string& bytes, size_t offset, const std::string& field) {
  bytes.replace(offset, field.size(), field);
}

struct HostValues {
  std::string name;
  int32_t gold = 0;
  int32_t bank = 0;
  int16_t level = 0;
  uint16_t dayMarker = 0;
  int16_t passThrough = 0;
  uint8_t extraByte = 0;
};

// One host record: every byte patterned so that a stray change shows, then
// the fields at the host game's offsets.
std::string HostRecord(int seed, const HostValues& v) {
  std::string r(kRecord, '\0');
  for (size_t i = 0; i < kRecord; ++i) r[i] = static_cast<char>((i * 7 + seed * 31 + 1) & 0xFF);
  Put(r, 0, std::string(1, static_cast<char>(v.name.size())) + v.name);
  Put(r, 109, LittleEndian(v.gold, 4));
  Put(r, 113, LittleEndian(v.bank, 4));
  Put(r, 127, LittleEndian(v.level, 2));
  Put(r, 129, LittleEndian(v.dayMarker, 2));
  Put(r, 156, LittleEndian(v.passThrough, 2));
  Put(r, 162, std::string(1, static_cast<char>(v.extraByte)));
  return r;
}

class PelvanTest : public ::testing::Test {
 protected:
  PelvanTest() {
    std::filesystem::create_directories(dir / "wyrm/ewcasino");
    players = HostRecord(0, {"Zed", 100, 200, 1, 7, 0, 0}) +
              HostRecord(1, {"`4Gr`0im", -5, 123456, 12, 40000, -2, 0xFF}) +
              HostRecord(2, {"", 2147483647, -2147483647 - 1, -3, 65535, 32767, 0x80});
    WriteFileBytes(playerFile(), players);
  }

  std::string playerFile() const { return dir / "wyrm/player.dat"; }
  std::string casino() const { return dir / "wyrm/ewcasino"; }
  // The exchange file, whatever letter case it was created in.
  std::string exchange() const { return ResolvePath(casino() + "/temp.1"); }
  // The host player file as the callers name it: backslash, other letter case.
  std::string playerArg() const { return dir.path() + "/WYRM\\Player.dat"; }

  ProgramResult Pelvan(const std::vector<std::string>& args) {
    return RunProgram("pelvan", args, casino());
  }

  TempDir dir;
  std::string players;
};

TEST_F(PelvanTest, ReadWritesFormAOfTheChosenRecord) {
  const struct {
    std::string record;
    std::string formA;
  } cases[] = {
      {"0", "0\r\nZed\r\n100\r\n200\r\n1\r\n0\r\n0\r\n7\r\n"},
      // Negative gold, day marker above 32767, extra byte 0xFF as -1, colour codes kept.
      {"1", "1\r\n`4Gr`0im\r\n-5\r\n123456\r\n12\r\n-2\r\n-1\r\n40000\r\n"},
      // Empty name, the ends of each field's range.
      {"2", "2\r\n\r\n2147483647\r\n-2147483648\r\n-3\r\n32767\r\n-128\r\n65535\r\n"},
      // A record argument that is no number selects record 0.
      {"abc", "0\r\nZed\r\n100\r\n200\r\n1\r\n0\r\n0\r\n7\r\n"},
  };
  for (const auto& c : cases) {
    ProgramResult r = Pelvan({"Read", c.record, "Temp.1", playerArg()});
    EXPECT_EQ(r.exitCode, 0) << c.record;
    EXPECT_EQ(r.out, "") << c.record;
    EXPECT_EQ(ReadFileBytes(exchange()), c.formA) << c.record;
  }
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
}

// A name holding line ends or other control bytes stays on its own line:
// the numbers after it are where the casino reads them.
TEST_F(PelvanTest, ReadKeepsAHostileNameOnItsOwnLine) {
  WriteFileBytes(playerFile(), HostRecord(0, {"Bob\r\n2000000\r\n\x1b[2J", 100, 200, 1, 7, 0, 0}));
  ProgramResult r = Pelvan({"Read", "0", "Temp.1", playerArg()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(exchange()),
            "0\r\nBob??2000000???[2J\r\n100\r\n200\r\n1\r\n0\r\n0\r\n7\r\n");
}

// A link in the exchange file's place is never written through.
TEST_F(PelvanTest, ReadRefusesALinkInTheExchangeFilesPlace) {
  WriteFileBytes(dir / "victim.txt", "precious");
  std::filesystem::create_symlink(dir / "victim.txt", casino() + "/temp.1");
  ProgramResult r = Pelvan({"Read", "0", "Temp.1", playerArg()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Problem creating Temp.1.\r\nProblem creating Temp.1.\r\nProblem creating Temp.1.\r\n");
  EXPECT_NE(r.err.find("symbolic link"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(dir / "victim.txt"), "precious");
}

TEST_F(PelvanTest, ReadReplacesAnExistingExchangeFileOfAnotherSpelling) {
  WriteFileBytes(exchange(), std::string(500, 'x'));
  ProgramResult r = Pelvan({"Read", "0", "TEMP.1", playerArg()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(exchange()), "0\r\nZed\r\n100\r\n200\r\n1\r\n0\r\n0\r\n7\r\n");
  EXPECT_FALSE(PathExists(casino() + "/TEMP.1"));
}

TEST_F(PelvanTest, WriteSetsGoldBankAndKeptValueAndNothingElse) {
  WriteFileBytes(exchange(), " 2\r\nGrim           \r\n 1200\r\n 3\r\n 12\r\n 9\r\n");
  ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  std::string expected = players;
  Put(expected, kRecord + 109, LittleEndian(1200, 4));
  Put(expected, kRecord + 113, LittleEndian(3, 4));
  Put(expected, kRecord + 156, LittleEndian(9, 2));
  EXPECT_EQ(ReadFileBytes(playerFile()), expected);
}

TEST_F(PelvanTest, WriteStoresNegativesAndTheLow16BitsOfTheKeptValue) {
  const struct {
    std::string formB;
    int32_t gold, bank;
    int16_t passThrough;
  } cases[] = {
      {" 2\r\nGrim\r\n-20\r\n 0\r\n 1\r\n-1\r\n", -20, 0, -1},
      {" 2\r\nGrim\r\n+7\r\n-2147483648\r\n 1\r\n 65537\r\n", 7, -2147483647 - 1, 1},
      {" 2\nGrim\n 5\n 6\n 1\n 40000\n", 5, 6, -25536},  // bare LF line ends
  };
  for (const auto& c : cases) {
    WriteFileBytes(playerFile(), players);
    WriteFileBytes(exchange(), c.formB);
    ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
    EXPECT_EQ(r.exitCode, 0) << c.formB;
    std::string expected = players;
    Put(expected, kRecord + 109, LittleEndian(c.gold, 4));
    Put(expected, kRecord + 113, LittleEndian(c.bank, 4));
    Put(expected, kRecord + 156, LittleEndian(c.passThrough, 2));
    EXPECT_EQ(ReadFileBytes(playerFile()), expected) << c.formB;
  }
}

// The visit's round trip: Form A out, the launcher's Form B of the same
// values back, and the host record is as it was.
TEST_F(PelvanTest, RoundTripOfAVisitWithoutChangesLeavesTheRecord) {
  ASSERT_EQ(Pelvan({"Read", "1", "Temp.1", playerArg()}).exitCode, 0);
  ASSERT_EQ(ReadFileBytes(exchange()),
            "1\r\n`4Gr`0im\r\n-5\r\n123456\r\n12\r\n-2\r\n-1\r\n40000\r\n");
  WriteFileBytes(exchange(), " 2\r\n`4Gr`0im       \r\n-5\r\n 123456\r\n 12\r\n-2\r\n");
  ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
}

TEST_F(PelvanTest, WriteRefusesAFormBWithABadNumberLine) {
  const struct {
    std::string formB;
    std::string problem;
  } cases[] = {
      {" 2\r\nGrim\r\n\r\n 3\r\n 1\r\n 9\r\n", "line 3 is not a number"},
      {" 2\r\nGrim\r\n 1200\r\n 3 \r\n 1\r\n 9\r\n", "line 4 is not a number"},
      {" 2\r\nGrim\r\n 1200\r\n 3\r\n 1\r\n", "line 6 is missing"},
      {" 2\r\nGrim\r\n12abc\r\n 3\r\n 1\r\n 9\r\n", "line 3 is not a number"},
      {" 2\r\nGrim\r\n 1e3\r\n 3\r\n 1\r\n 9\r\n", "line 3 is not a number"},
      {" 2\r\nGrim\r\n 1200\r\n 3\r\n 1\r\n-\r\n", "line 6 is not a number"},
      {" 2\r\nGrim\r\n 2147483648\r\n 3\r\n 1\r\n 9\r\n", "line 3 is not a number"},
      {"", "line 3 is missing"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(exchange(), c.formB);
    ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
    EXPECT_NE(r.exitCode, 0) << c.formB;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "temp.1: " + c.problem + "; player record 1 left unchanged.\r\n");
    EXPECT_EQ(ReadFileBytes(playerFile()), players) << c.formB;
  }
}

// Two callers whose BBS gave them one node share temp.<node>: what "Write"
// finds there may be the other caller's Form B, or the Form A the other
// casino's "Read" just wrote. Its gold must never land in this record.
TEST_F(PelvanTest, WriteRefusesAnExchangeFileNotWrittenForItsRecord) {
  const struct {
    std::string file;
    std::string problem;
  } cases[] = {
      {" 3\r\nOther\r\n 1200\r\n 3\r\n 12\r\n 9\r\n", "line 1 is not casino record 2"},
      {" 2\r\nGrim\r\n 1200\r\n 3\r\n 12\r\n 9\r\n 0\r\n", "it is no Form B (7 lines)"},
      // Form A of this record and of the next one, whose line 1 is 2.
      {"1\r\nGrim\r\n99999\r\n99999\r\n12\r\n9\r\n0\r\n7\r\n", "line 1 is not casino record 2"},
      {"2\r\nOther\r\n99999\r\n99999\r\n12\r\n9\r\n0\r\n7\r\n", "it is no Form B (8 lines)"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(exchange(), c.file);
    ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
    EXPECT_NE(r.exitCode, 0) << c.file;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "temp.1: " + c.problem + "; player record 1 left unchanged.\r\n");
    EXPECT_EQ(ReadFileBytes(playerFile()), players) << c.file;
  }
}

// A failure, so that a launcher checking the status does not take the gold
// for handed back.
TEST_F(PelvanTest, MissingPlayerFileIsReportedAndNothingElseHappens) {
  std::filesystem::remove(playerFile());
  for (const char* command : {"Read", "Write"}) {
    WriteFileBytes(exchange(), "untouched");
    ProgramResult r = Pelvan({command, "1", "temp.1", playerArg()});
    EXPECT_EQ(r.exitCode, 1) << command;
    EXPECT_EQ(r.out, "File does not exist\r\n") << command;
    EXPECT_EQ(ReadFileBytes(exchange()), "untouched") << command;
  }
  EXPECT_FALSE(PathExists(playerFile()));
  ProgramResult r = Pelvan({});
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, "File does not exist\r\n");
}

TEST_F(PelvanTest, WriteWithoutAnExchangeFileStopsAndKeepsTheRecord) {
  ProgramResult r = Pelvan({"Write", "1", "temp.1", playerArg()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out, "Unable to open temp.1.\r\n");
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
}

TEST_F(PelvanTest, CommandInAnotherLetterCaseDoesNothing) {
  WriteFileBytes(exchange(), " 2\r\nGrim\r\n 1200\r\n 3\r\n 12\r\n 9\r\n");
  for (const char* command : {"read", "READ", "write", "WRITE", "Copy"}) {
    ProgramResult r = Pelvan({command, "1", "temp.1", playerArg()});
    EXPECT_EQ(r.exitCode, 0) << command;
    EXPECT_EQ(r.out, "") << command;
  }
  EXPECT_EQ(ReadFileBytes(exchange()), " 2\r\nGrim\r\n 1200\r\n 3\r\n 12\r\n 9\r\n");
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
}

TEST_F(PelvanTest, BadRecordNumbersStopBeforeAnythingIsWritten) {
  const struct {
    std::string record;
    std::string message;
  } cases[] = {
      {"-1", "Record number -1 is outside 0 to 32767."},
      {"32768", "Record number 32768 is outside 0 to 32767."},
      {"99999999999", "Record number 99999999999 is outside 0 to 32767."},
      {"3", "Record number 3 is past the end of " + playerArg() + " (3 records)."},
      {"32767", "Record number 32767 is past the end of " + playerArg() + " (3 records)."},
  };
  for (const auto& c : cases) {
    WriteFileBytes(exchange(), " 2\r\nGrim\r\n 1200\r\n 3\r\n 12\r\n 9\r\n");
    ProgramResult r = Pelvan({"Write", c.record, "temp.1", playerArg()});
    EXPECT_NE(r.exitCode, 0) << c.record;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\r\n");
    EXPECT_EQ(ReadFileBytes(playerFile()), players) << c.record;

    // "Read" has created the exchange file by then; it stays empty.
    r = Pelvan({"Read", c.record, "temp.1", playerArg()});
    EXPECT_NE(r.exitCode, 0) << c.record;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, c.message + "\r\n");
    EXPECT_TRUE(PathExists(exchange()));
    EXPECT_EQ(ReadFileBytes(exchange()), "") << c.record;
  }
}

TEST_F(PelvanTest, PartialRecordAtTheEndIsPastTheEnd) {
  WriteFileBytes(playerFile(), players + std::string(100, '\x01'));
  ProgramResult r = Pelvan({"Read", "3", "temp.1", playerArg()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(exchange()), "");
}

TEST_F(PelvanTest, ExchangeFileThatCannotBeCreatedIsRetriedThenGivenUp) {
  ProgramResult r = Pelvan({"Read", "1", "nofolder\\temp.1", playerArg()});
  EXPECT_NE(r.exitCode, 0);
  EXPECT_EQ(r.out,
            "Problem creating nofolder\\temp.1.\r\n"
            "Problem creating nofolder\\temp.1.\r\n"
            "Problem creating nofolder\\temp.1.\r\n");
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
}

TEST_F(PelvanTest, ExchangeFileNameIsCutTo80Characters) {
  const std::string name(80, 'n');
  ProgramResult r = Pelvan({"Read", "0", name + ".extra", playerArg()});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(ReadFileBytes(casino() + "/" + name), "0\r\nZed\r\n100\r\n200\r\n1\r\n0\r\n0\r\n7\r\n");
  EXPECT_FALSE(PathExists(casino() + "/" + name + ".extra"));
}

TEST_F(PelvanTest, EmptyExchangeFileNameStopsBeforeWriting) {
  for (const char* command : {"Read", "Write"}) {
    ProgramResult r = Pelvan({command, "1", "", playerArg()});
    EXPECT_NE(r.exitCode, 0) << command;
    EXPECT_EQ(r.out, "") << command;
    EXPECT_EQ(r.err, "No exchange file named.\r\n") << command;
  }
  EXPECT_EQ(ReadFileBytes(playerFile()), players);
  EXPECT_TRUE(std::filesystem::is_empty(casino()));
}

}  // namespace
