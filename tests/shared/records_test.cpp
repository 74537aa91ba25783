// The binary records against their documented byte layouts. The offsets are
// written out here on purpose: the test checks the layout, it does not reuse it.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/file_error.h"
#include "platform/record_file.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

std::string AsString(const Bytes& b) {
  return std::string(b.begin(), b.end());
}
Bytes AsBytes(const std::string& s) {
  return Bytes(s.begin(), s.end());
}

// A record of `size` bytes, each different from its neighbours.
std::string Patterned(size_t size, int seed) {
  // Steps of 13 modulo 256 repeat only after 256 bytes, so within one record of up to 236 bytes no
  // two bytes are equal and a misplaced byte shows.
  std::string out(size, '\0');
  for (size_t i = 0; i < size; ++i) out[i] = static_cast<char>((i * 13 + seed) & 0xFF);
  return out;
}

struct Field {
  // Counted from 0 at the start of the record, not of the file.
  size_t offset;
  std::string bytes;
};

// Compares only as many bytes as each expected text holds. substr throws when an offset lies past
// the end, so callers check the size of the record beforehand.
void ExpectFields(const std::string& record, const std::vector<Field>& fields) {
  for (const Field& f : fields) {
    EXPECT_EQ(record.substr(f.offset, f.bytes.size()), f.bytes) << "offset " << f.offset;
  }
}

CasinoPlayer SamplePlayer() {
  CasinoPlayer p;
  p.playerName = "`4Grim";
  p.entryTotal = 1000001;
  p.currentTotal = -2;
  p.goldInHand = 123456789;
  p.goldInBank = -40;
  p.playMinutesLeft = 1000;
  p.recordNumber = 10;
  p.sessionNet = -300;
  p.dayNet = -70000;
  p.lotteryWon = 5000;
  p.lotteryPlayed = 1;
  p.passThrough = -7;
  p.level = 12;
  p.brokeBank = 1;
  p.hostDay = -25536;
  p.freeWord = 0x1234;
  p.bbsMinutesLeft = 59;
  return p;
}

// Records are numbered from 1, so record n starts at (n - 1) * 61: record 10 takes bytes 549 to
// 609, and the nine before it are filled with zeros.
TEST(CasinoPlayerFile, RecordTenInAnEmptyFileLandsAtItsOffset) {
  TempDir dir;
  CasinoPlayerFile file(dir / "CASINO.PLY");
  file.Write(10, SamplePlayer());
  std::string bytes = ReadFileBytes(dir / "CASINO.PLY");
  // The test must stop here on a wrong size, since substr(549) throws on a shorter file.
  ASSERT_EQ(bytes.size(), 610u);
  EXPECT_EQ(bytes.substr(0, 549), std::string(549, '\0'));
  std::string record = bytes.substr(549);
  ExpectFields(record, {
                           {0, "`4Grim         "},
                           {15, LittleEndian(1000001, 4)},
                           {19, LittleEndian(-2, 4)},
                           {23, LittleEndian(123456789, 4)},
                           {27, LittleEndian(-40, 4)},
                           {31, LittleEndian(1000, 2)},
                           {33, LittleEndian(10, 2)},
                           {35, LittleEndian(-300, 4)},
                           {39, LittleEndian(-70000, 4)},
                           {43, LittleEndian(5000, 4)},
                           {47, LittleEndian(1, 2)},
                           {49, LittleEndian(-7, 2)},
                           {51, LittleEndian(12, 2)},
                           {53, LittleEndian(1, 2)},
                           {55, LittleEndian(-25536, 2)},
                           {57, LittleEndian(0x1234, 2)},
                           {59, LittleEndian(59, 2)},
                       });
  CasinoPlayer expected = SamplePlayer();
  // Writing pads the name to 15 bytes and reading does not strip the blanks, so the record does
  // not come back equal to what was passed in.
  expected.playerName = "`4Grim         ";
  EXPECT_EQ(file.Read(10), expected);
  // A record never written is 61 zero bytes, and its name reads as 15 NUL characters, not as
  // blanks or an empty string.
  for (int n = 1; n <= 9; ++n) EXPECT_EQ(file.Read(n), DecodeCasinoPlayer(Bytes(61, 0))) << n;
}

TEST(CasinoPlayerFile, ReadsPastTheEndAreZero) {
  TempDir dir;
  CasinoPlayerFile file(dir / "casino.ply");  // created when missing
  EXPECT_TRUE(PathExists(dir / "casino.ply"));
  CasinoPlayer p = file.Read(3);
  EXPECT_EQ(p.playerName, std::string(15, '\0'));
  EXPECT_EQ(p.goldInHand, 0);
  EXPECT_EQ(p.recordNumber, 0);
  // Reading past the end must not make the file longer: asking for record 3 leaves it empty.
  EXPECT_EQ(ReadFileBytes(dir / "casino.ply"), "");
}

TEST(CasinoPlayerFile, NamesAreCutOrBlankPadded) {
  CasinoPlayer p;
  p.playerName = "Abcdefghijklmnopq";
  // The 17 letters are cut to 15. Byte 15 is the first of entryTotal, so the NUL there shows that
  // the name did not run over into the next field.
  EXPECT_EQ(AsString(EncodeCasinoPlayer(p)).substr(0, 16), std::string("Abcdefghijklmno") + '\0');
  p.playerName = "Al";
  EXPECT_EQ(DecodeCasinoPlayer(EncodeCasinoPlayer(p)).playerName, "Al             ");
}

TEST(CasinoPlayerFile, WritingARecordKeepsItsNeighbours) {
  TempDir dir;
  const std::string before = Patterned(61 * 3, 5);
  WriteFileBytes(dir / "CASINO.PLY", before);
  // Another spelling of the name has to open the existing file; a second file would leave
  // CASINO.PLY unchanged and fail the comparison below.
  CasinoPlayerFile file(dir / "Casino.Ply");
  CasinoPlayer second = file.Read(2);
  second.goldInHand = 77;
  file.Write(2, second);
  std::string expected = before;
  // Record 2 starts at byte 61 and goldInHand lies 23 bytes into it, so only bytes 84 to 87 may
  // change. The rest of record 2 is decoded and encoded again on the way and must come out the
  // same.
  expected.replace(61 + 23, 4, LittleEndian(77, 4));
  EXPECT_EQ(ReadFileBytes(dir / "CASINO.PLY"), expected);
}

// Every byte has to be carried by some field: one that decoding dropped could not come back with
// its pattern value. This is what lets a record be read, changed in one field and written back
// without loss.
TEST(Records, DecodeThenEncodeGivesBackEveryByte) {
  const std::string player = Patterned(61, 1);
  EXPECT_EQ(AsString(EncodeCasinoPlayer(DecodeCasinoPlayer(AsBytes(player)))), player);
  const std::string options = Patterned(36, 2);
  EXPECT_EQ(AsString(EncodeGameOptions(DecodeGameOptions(AsBytes(options)))), options);
}

TEST(GameOptions, FieldsAtTheirOffsets) {
  GameOptions o;
  o.spareWord = -1;
  o.minWinningPair = 11;
  o.pairRankName = "Jacks";
  o.payTwoPair = 2;
  o.payThreeOfKind = 3;
  o.payFourOfKind = 50;
  o.payFullHouse = 11;
  o.payStraight = 5;
  o.payFlush = 17;
  o.payStraightFlush = 200;
  o.payRoyalFlush = 999;
  o.baseBetLimit = 1000;
  o.dailyMinutes = 30;
  o.baseWinLimit = 100000;
  TempDir dir;
  {
    // The block ends the life of this RecordFile before the bytes are checked, so the test sees
    // what remains in the file once its writer is gone.
    RecordFile file(dir / "ewcasino.cfg", 36);
    WriteGameOptions(file, o);
  }
  std::string bytes = ReadFileBytes(dir / "ewcasino.cfg");
  ASSERT_EQ(bytes.size(), 36u);
  ExpectFields(bytes, {
                          {0, LittleEndian(-1, 2)},
                          {2, LittleEndian(11, 2)},
                          {4, "Jacks "},
                          {10, LittleEndian(2, 2)},
                          {12, LittleEndian(3, 2)},
                          {14, LittleEndian(50, 2)},
                          {16, LittleEndian(11, 2)},
                          {18, LittleEndian(5, 2)},
                          {20, LittleEndian(17, 2)},
                          {22, LittleEndian(200, 2)},
                          {24, LittleEndian(999, 2)},
                          {26, LittleEndian(1000, 4)},
                          {30, LittleEndian(30, 2)},
                          {32, LittleEndian(100000, 4)},
                      });
  RecordFile again(dir / "EWCASINO.CFG", 36);
  GameOptions read = ReadGameOptions(again);
  // The rank name fills six bytes, from offset 4 to 9, and keeps its padding blank when read, like
  // the player's name.
  o.pairRankName = "Jacks ";
  EXPECT_EQ(read, o);
}

TEST(GameOptions, MissingFileIsCreatedAndReadsAsZeros) {
  TempDir dir;
  RecordFile file(dir / "EWCASINO.CFG", 36);
  // The new file is empty, so all 36 bytes are read past its end and count as zero.
  EXPECT_EQ(ReadGameOptions(file), DecodeGameOptions(Bytes(36, 0)));
  EXPECT_EQ(ReadGameOptions(file).baseWinLimit, 0);
  EXPECT_TRUE(PathExists(dir / "EWCASINO.CFG"));
}

TEST(HostPlayerRecord, ReadsItsFieldsAtTheirOffsets) {
  std::string raw = Patterned(236, 3);
  // The first byte is the length, 5, and the name follows it. The pattern bytes after the "!" must
  // not show up in hostName.
  raw.replace(0, 6, "\x05`4Bo!");
  raw.replace(109, 4, LittleEndian(-5, 4));
  raw.replace(113, 4, LittleEndian(2000000000, 4));
  raw.replace(127, 2, LittleEndian(-3, 2));
  // 40000 does not fit a signed 16-bit field, so dayMarker has to be read as unsigned, while the
  // level just before it is signed and gives -3.
  raw.replace(129, 2, LittleEndian(40000, 2));
  raw.replace(156, 2, LittleEndian(-2, 2));
  // Read as a signed byte, 0xFF is -1, not 255.
  raw[162] = '\xFF';
  HostPlayerRecord r(AsBytes(raw));
  EXPECT_EQ(r.hostName(), "`4Bo!");
  EXPECT_EQ(r.goldInHand(), -5);
  EXPECT_EQ(r.goldInBank(), 2000000000);
  EXPECT_EQ(r.level(), -3);
  EXPECT_EQ(r.dayMarker(), 40000);
  EXPECT_EQ(r.passThrough(), -2);
  EXPECT_EQ(r.extraByte(), -1);
  // With a length of zero the name is empty, although its old characters still follow.
  raw[0] = '\0';
  EXPECT_EQ(HostPlayerRecord(AsBytes(raw)).hostName(), "");
}

// The pattern fills the whole record, so a setter that wrote too wide or at the wrong place would
// spoil a neighbouring byte. The gold fields take four bytes each, at 109 and 113, and passThrough
// two at 156.
TEST(HostPlayerRecord, SettersChangeOnlyTheirOwnBytes) {
  const std::string raw = Patterned(236, 4);
  HostPlayerRecord r(AsBytes(raw));
  r.setGoldInHand(1200);
  r.setGoldInBank(-3);
  r.setPassThrough(-9);
  std::string expected = raw;
  expected.replace(109, 4, LittleEndian(1200, 4));
  expected.replace(113, 4, LittleEndian(-3, 4));
  expected.replace(156, 2, LittleEndian(-9, 2));
  EXPECT_EQ(AsString(r.bytes()), expected);
}

// The name's length byte is believed up to the end of the record (the host
// may reserve more than the casino knows of), while a name written in stops
// short of the gold and leaves every byte after its last character alone.
TEST(HostPlayerRecord, NameReadsToTheRecordEndAndIsWrittenShortOfTheGold) {
  std::string raw = Patterned(236, 5);
  raw[0] = '\xFF';
  EXPECT_EQ(HostPlayerRecord(AsBytes(raw)).hostName(), raw.substr(1, 235));

  HostPlayerRecord r(AsBytes(raw));
  r.setHostName(std::string(200, 'n'));
  std::string expected = raw;
  expected[0] = 108;
  expected.replace(1, 108, std::string(108, 'n'));
  EXPECT_EQ(AsString(r.bytes()), expected);
  r.setHostName("Bo");
  expected.replace(0, 3, std::string("\x02") + "Bo");
  EXPECT_EQ(AsString(r.bytes()), expected);
  EXPECT_EQ(r.hostName(), "Bo");
}

// The constructor itself must throw for a missing file, and must not leave an empty one behind as
// the default way of opening does.
TEST(RecordFile, ExistingOnlyDoesNotCreate) {
  TempDir dir;
  EXPECT_THROW(RecordFile(dir / "player.dat", 236, RecordFile::Open::ExistingOnly), FileError);
  EXPECT_FALSE(PathExists(dir / "player.dat"));
}

}  // namespace
