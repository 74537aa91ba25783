// config.dat and the exchange file's two forms: exact bytes written, and what
// the readers take from lines as other programs leave them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "shared/casino_config.h"
#include "shared/exchange_file.h"
#include "tests/support/run_program.h"

namespace {

// Each test works in its own temporary folder or purely in memory. The writers are held to
// byte-exact output, while the readers are fed hand-made lines, so a mistake shared by a writer
// and its reader cannot hide; only the last test joins the two.
TEST(CasinoConfig, WritesSevenLinesWithTheUnusedOnesEmpty) {
  TempDir dir;
  CasinoConfig c{"Sam Sysop", "The Den", "three", "four", "five", "C:\\WYRM", "C:\\WYRM\\ewcasino"};
  WriteCasinoConfig(dir / "config.dat", c);
  EXPECT_EQ(ReadFileBytes(dir / "config.dat"),
            "Sam Sysop\r\nThe Den\r\n\r\n\r\n\r\nC:\\WYRM\r\nC:\\WYRM\\ewcasino\r\n");
}

TEST(CasinoConfig, ReadsSevenLinesWholeWhateverTheyHold) {
  TempDir dir;
  // Written in capitals and read in lower case, so the lookup must ignore case. The second line
  // ends in a bare \n, the blanks around Sam must survive, and the eighth line is ignored.
  WriteFileBytes(dir / "CONFIG.DAT",
                 " Sam  \r\nThe Den\nx\r\n\r\ny\r\n/srv/wyrm\r\n/srv/wyrm/ewcasino\r\nmore\r\n");
  CasinoConfig c = ReadCasinoConfig(dir / "config.dat");
  EXPECT_EQ(c.sysopName, " Sam  ");
  EXPECT_EQ(c.bbsName, "The Den");
  EXPECT_EQ(c.line3, "x");
  EXPECT_EQ(c.line4, "");
  EXPECT_EQ(c.line5, "y");
  EXPECT_EQ(c.hostDir, "/srv/wyrm");
  EXPECT_EQ(c.casinoDir, "/srv/wyrm/ewcasino");

  // A last line without its line end still counts.
  WriteFileBytes(dir / "CONFIG.DAT", "a\r\nb\r\n\r\n\r\n\r\n/srv/wyrm\r\n/srv/wyrm/ewcasino");
  EXPECT_EQ(ReadCasinoConfig(dir / "config.dat").casinoDir, "/srv/wyrm/ewcasino");
}

TEST(CasinoConfig, FewerThanSevenLinesIsAReadError) {
  TempDir dir;
  // The second text has six lines: its final line end closes the sixth and does not begin an empty
  // seventh.
  for (const char* contents : {"", "a\r\nb\r\n\r\n\r\n\r\n/srv/wyrm\r\n"}) {
    WriteFileBytes(dir / "config.dat", contents);
    EXPECT_THROW(ReadCasinoConfig(dir / "config.dat"), FileError) << contents;
  }
  EXPECT_THROW(ReadCasinoConfig(dir / "missing.dat"), FileError);
}

TEST(ExchangeFile, FormAIsPlainDecimal) {
  TempDir dir;
  ExchangeFormA a;
  a.recordLine = "4";
  a.hostName = "`4Grim";
  a.goldInHand = -5;
  a.goldInBank = 0;
  a.level = 12;
  a.passThrough = -2;
  a.extraByte = -1;
  a.dayMarker = 40000;
  WriteFormA(dir / "temp.1", a);
  EXPECT_EQ(ReadFileBytes(dir / "temp.1"), "4\r\n`4Grim\r\n-5\r\n0\r\n12\r\n-2\r\n-1\r\n40000\r\n");
}

TEST(ExchangeFile, FormBIsSignedTextWithTheNamePadded) {
  TempDir dir;
  ExchangeFormB b;
  b.recordNumber = 5;
  b.playerName = "Grim";
  b.goldInHand = 250;
  b.goldInBank = -40;
  b.level = 0;
  b.passThrough = -2;
  WriteFormB(dir / "temp.1", b);
  EXPECT_EQ(ReadFileBytes(dir / "temp.1"), " 5\r\nGrim           \r\n 250\r\n-40\r\n 0\r\n-2\r\n");
  b.playerName = "A name far too long";
  EXPECT_EQ(FormBLines(b)[1], "A name far too ");
}

TEST(ExchangeFile, CasinoReadsFormAThroughTextValueRoundedToEachField) {
  TempDir dir;
  WriteFileBytes(dir / "Temp.1",
                 "4\r\nGrim\r\n 2.5\r\n99999999999\r\n 3.5 \r\n40000\r\n-1\r\n 40000\r\n");
  ExchangeFormA v = ReadFormA(dir / "temp.1");
  EXPECT_EQ(v.goldInHand, 2);
  EXPECT_EQ(v.goldInBank, 2147483647);
  EXPECT_EQ(v.level, 4);
  EXPECT_EQ(v.passThrough, 32767);
  EXPECT_EQ(v.dayMarker, 40000);

  WriteFileBytes(dir / "Temp.1", "4\r\nGrim\r\n1\r\n2\r\n3\r\n4\r\n5\r\n");
  EXPECT_THROW(ReadFormA(dir / "temp.1"), FileError);
}

TEST(ExchangeFile, BridgeReadsFormBNumberLinesStrictly) {
  // Leading blanks and one sign are accepted, then digits to the end of the line. Unlike form A,
  // 2147483648 is refused, not clamped.
  const struct {
    std::string line;
    std::optional<int32_t> value;
  } cases[] = {
      {" 1000", 1000},
      {"-20", -20},
      {"+3", 3},
      {"   0", 0},
      {"-2147483648", -2147483647 - 1},
      {" 2147483648", {}},
      {"", {}},
      {" ", {}},
      {"-", {}},
      {"1000 ", {}},
      {"1 000", {}},
      {"12abc", {}},
      {"1e3", {}},
      {"\t5", {}},
  };
  for (const auto& c : cases) EXPECT_EQ(ParseFormBNumber(c.line), c.value) << '"' << c.line << '"';
}

TEST(ExchangeFile, FormBWrittenIsFormBRead) {
  ExchangeFormB b;
  b.goldInHand = -5;
  b.goldInBank = 123456;
  b.passThrough = -2;
  std::string error;
  std::optional<ExchangeFormB> v = ParseFormB(FormBLines(b), &error);
  ASSERT_TRUE(v) << error;
  EXPECT_EQ(v->goldInHand, -5);
  EXPECT_EQ(v->goldInBank, 123456);
  EXPECT_EQ(v->passThrough, -2);
}

}  // namespace
