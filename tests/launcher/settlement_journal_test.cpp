// The settlement journal's form, byte for byte as documented, and its
// refusal of anything else.
#include "launcher/settlement_journal.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "platform/file_error.h"
#include "tests/support/run_program.h"

namespace {

SettlementJournal Settling() {
  SettlementJournal j;
  j.stage = SettlementJournal::Stage::kSettling;
  j.nodeNumber = 12;
  j.hostPlayerNumber = 2;
  j.gameAlias = "`@Mo\n\"x\"";
  j.before.playerName = "`@Morgana      ";
  j.before.recordNumber = 3;
  j.left = j.before;
  j.left.sessionNet = 1;
  j.saved = j.before;
  j.saved.goldInHand = -2;
  j.saved.sessionNet = -1500;
  j.hostBefore = HostGold{1000, -7, -9};
  j.sending = HostSend{HostGold{1200, 0, -9}, HostGold{-2, 0, 5}};
  j.logOffset = 70000;
  j.newsOffset = 4096;
  j.goldBack = true;
  j.newsPosted = true;
  return j;
}

std::string Hex(const std::string& bytes) {
  std::string hex;
  // Bytes are taken as unsigned so that the shift gives an index from 0 to 15; where plain char is
  // signed, a byte of 0x80 or above would give a negative one.
  for (unsigned char c : bytes) {
    hex += "0123456789abcdef"[c >> 4];
    hex += "0123456789abcdef"[c & 15];
  }
  return hex;
}

// A 61-byte record in hexadecimal: the name, goldInHand at 23, recordNumber
// 3 at 33, sessionNet at 35, zeros elsewhere.
std::string RecordHex(const std::string& name, int32_t hand, int32_t sessionNet) {
  // The name must be exactly 15 bytes, padding included, for the offsets to hold: 15 + 8 = 23 for
  // the hand, 23 + 4 + 6 = 33 for the number, and 35 + 4 + 22 = 61 in all, or 122 digits. A
  // sessionNet of -1500 comes out as 24faffff.
  return Hex(name + std::string(8, '\0') + LittleEndian(hand, 4) + std::string(6, '\0') +
             LittleEndian(3, 2) + LittleEndian(sessionNet, 4) + std::string(22, '\0'));
}

TEST(SettlementJournal, HasTheDocumentedForm) {
  EXPECT_EQ(JournalName(3), "settle.3");
  EXPECT_EQ(JournalLines(Settling()), (std::vector<std::string>{
                                          "EWCASINO SETTLEMENT 2",
                                          "stage settling",
                                          "node 12",
                                          "player 2",
                                          "alias 60404d6f0a227822",
                                          "before " + RecordHex("`@Morgana      ", 0, 0),
                                          "left " + RecordHex("`@Morgana      ", 0, 1),
                                          "log 70000",
                                          "host 1000 -7 -9",
                                          "saved " + RecordHex("`@Morgana      ", -2, -1500),
                                          "send 1200 0 -9 -2 0 5",
                                          "news 4096",
                                          "done gold news",
                                      }));

  SettlementJournal open = Settling();
  open.stage = SettlementJournal::Stage::kOpen;
  std::vector<std::string> lines = JournalLines(open);
  EXPECT_EQ(lines.size(), 9u);
  EXPECT_EQ(lines[1], "stage open");
  EXPECT_EQ(lines[8], "host 1000 -7 -9");
  open.stage = SettlementJournal::Stage::kSettling;
  open.sending.reset();
  EXPECT_EQ(JournalLines(open)[10], "send none");
}

TEST(SettlementJournal, ReadsBackWhatItWrites) {
  SettlementJournal open;
  open.nodeNumber = 1;
  open.hostPlayerNumber = 0;
  open.hostBefore = HostGold{-2147483647 - 1, 2147483647, -32768};
  SettlementJournal notSent = Settling();
  notSent.sending.reset();
  notSent.goldBack = notSent.newsPosted = false;
  SettlementJournal allDone = Settling();
  allDone.dayNetFolded = allDone.logged = true;
  for (const SettlementJournal& j : {open, Settling(), notSent, allDone}) {
    std::optional<SettlementJournal> back = ParseJournal(JournalLines(j));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, j);
  }
}

TEST(SettlementJournal, RefusesAnyOtherForm) {
  const std::vector<std::string> good = JournalLines(Settling());
  const struct {
    size_t line;
    std::string text;  // what the line holds instead; "-" drops it
  } cases[] = {
      {0, "EWCASINO SETTLEMENT 1"},
      {1, "stage done"},
      {1, "stage open"},
      {2, "node x"},
      {2, "node "},
      {3, "player 2 "},
      {4, "alias 6"},
      {4, "alias zz"},
      {5, "before 00"},
      {6, "left"},
      {7, "log -1"},
      {7, "log"},
      {7, "news 4096"},
      {8, "host 1 2"},
      {8, "host 1 2 40000"},
      {8, "host 1 2 x"},
      {8, "host unknown"},
      {9, "saved " + std::string(120, '0')},
      {10, "send 1 2 3 4 5"},
      {10, "send 1 2 3 4 5 x"},
      {10, "send"},
      {11, "news -1"},
      {11, "news"},
      {12, "done gold gold"},
      {12, "done paid"},
      {12, "-"},
      {13, "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> lines = good;
    if (c.text == "-") {
      lines.erase(lines.begin() + static_cast<long>(c.line));
    } else if (c.line < lines.size()) {
      lines[c.line] = c.text;
    } else {
      lines.push_back(c.text);
    }
    EXPECT_FALSE(ParseJournal(lines));
  }
  EXPECT_FALSE(ParseJournal({}));
}

// Each change is appended whole, and the journal is the file's last whole
// copy: one cut short anywhere (the launcher killed while writing it, a
// power cut before it was on the disk) leaves the copy before it. A file
// with no whole copy at all owes nothing; a file of anything else is
// reported, never taken for no journal.
TEST(SettlementJournal, IsTheFilesLastWholeCopy) {
  TempDir dir;
  ScopedWorkingDirectory inDir(dir.path());
  EXPECT_FALSE(ReadJournal(3));
  SettlementJournal open;
  open.nodeNumber = 12;
  open.hostPlayerNumber = 2;
  open.before = Settling().before;
  open.left = Settling().left;
  CreateJournal(3, open);
  EXPECT_EQ(ReadJournal(3), open);
  // The longest alias a drop file can give comes back as it was.
  SettlementJournal longAlias = Settling();
  longAlias.gameAlias = std::string(4096, '\xb0');
  WriteJournal(3, longAlias);
  EXPECT_EQ(ReadJournal(3), longAlias);
  WriteJournal(3, Settling());
  EXPECT_EQ(ReadJournal(3), Settling());

  const std::string written = ReadFileBytes(dir / "settle.3");
  SettlementJournal later = Settling();
  later.dayNetFolded = true;
  const std::string next = Crlf(JournalLines(later));
  for (size_t cut = 0; cut < next.size(); ++cut) {
    WriteFileBytes(dir / "settle.3", written + next.substr(0, cut));
    ASSERT_EQ(ReadJournal(3), Settling()) << cut;
  }
  WriteFileBytes(dir / "settle.3", written + next);
  EXPECT_EQ(ReadJournal(3), later);

  // The first copy cut anywhere, even before its first byte: no journal.
  const std::string openCopy = Crlf(JournalLines(open));
  for (size_t cut = 0; cut < openCopy.size(); ++cut) {
    const std::string bytes = openCopy.substr(0, cut);
    EXPECT_TRUE(HoldsNoWholeCopy(bytes)) << cut;
    WriteFileBytes(dir / "settle.3", bytes);
    ASSERT_FALSE(ReadJournal(3)) << cut;
  }
  EXPECT_FALSE(HoldsNoWholeCopy(openCopy));

  for (const std::string& bytes : {
           std::string("EWCASINO SETTLEMENT 1\r\n"),  // the journal of an older launcher
           std::string("EWCASINO SETTLEMENT 1\r\nstage open\r\nnode 1\r\n"),
           "garbage\r\n" + written,
           std::string("garbage"),
           openCopy + "EWCASINO SETTLEMENT 2\r\nstage done\r\n" + next,  // one before the last
           written + next + "garbage\r\n",
       }) {
    EXPECT_FALSE(HoldsNoWholeCopy(bytes)) << bytes.substr(0, 60);
    WriteFileBytes(dir / "settle.3", bytes);
    EXPECT_THROW(ReadJournal(3), FileError) << bytes.substr(0, 60);
  }
  RemoveJournal(3);
  RemoveJournal(3);
  EXPECT_FALSE(ReadJournal(3));
}

}  // namespace
