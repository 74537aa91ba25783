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

// Checks that a settlement journal turns into text lines and back without loss, that altered lines
// are refused, and that the file on disk yields its latest whole copy. Settling() builds the good
// case with every kind of line, including negative figures and an alias holding a newline and
// quotes; the tests then vary its fields, lines or bytes. JournalLines and ParseJournal are tried
// in memory first, then WriteJournal, ReadJournal and RemoveJournal on settle.3 in a temporary
// working folder.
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
                                          "EWCASINO SETTLEMENT 1",
                                          "stage settling",
                                          "node 12",
                                          "player 2",
                                          "alias 60404d6f0a227822",
                                          "before " + RecordHex("`@Morgana      ", 0, 0),
                                          "left " + RecordHex("`@Morgana      ", 0, 1),
                                          "log 70000",
                                          "saved " + RecordHex("`@Morgana      ", -2, -1500),
                                          "host 1000 -7 -9",
                                          "news 4096",
                                          "done gold news",
                                      }));

  SettlementJournal open = Settling();
  // Only the stage changes, so the saved record, host gold, news offset and done flags are still
  // filled in; the open form must leave them out and end at the log line.
  open.stage = SettlementJournal::Stage::kOpen;
  std::vector<std::string> lines = JournalLines(open);
  EXPECT_EQ(lines.size(), 8u);
  EXPECT_EQ(lines[1], "stage open");
  EXPECT_EQ(lines[7], "log 70000");
}

TEST(SettlementJournal, ReadsBackWhatItWrites) {
  SettlementJournal open;
  open.nodeNumber = 1;
  open.hostPlayerNumber = 0;
  SettlementJournal unknownHost = Settling();
  // Absent host gold must come back as absent, not as zeros, and a journal with no step done as
  // four false flags.
  unknownHost.hostBefore.reset();
  unknownHost.goldBack = unknownHost.newsPosted = false;
  SettlementJournal allDone = Settling();
  allDone.dayNetFolded = allDone.logged = true;
  for (const SettlementJournal& j : {open, Settling(), unknownHost, allDone}) {
    std::optional<SettlementJournal> back = ParseJournal(JournalLines(j));
    ASSERT_TRUE(back);
    EXPECT_EQ(*back, j);
  }
}

TEST(SettlementJournal, RefusesAnyOtherForm) {
  const std::vector<std::string> good = JournalLines(Settling());
  // Lines count from the header at 0 to the done line at 11. Some texts are well formed but wrong
  // in their place: "stage open" leaves twelve lines where the open form has eight, and "news
  // 4096" stands where the log offset belongs. The saved record of 120 digits is 60 bytes, one
  // short.
  const struct {
    size_t line;
    std::string text;  // what the line holds instead; "-" drops it
  } cases[] = {
      {0, "EWCASINO SETTLEMENT 2"},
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
      {8, "saved " + std::string(120, '0')},
      {9, "host 1 2"},
      {9, "host 1 2 40000"},
      {9, "host 1 2 x"},
      {10, "news -1"},
      {10, "news"},
      {11, "done gold gold"},
      {11, "done paid"},
      {11, "-"},
      {12, "extra"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<std::string> lines = good;
    if (c.text == "-") {
      lines.erase(lines.begin() + static_cast<long>(c.line));
    } else if (c.line < lines.size()) {
      lines[c.line] = c.text;
    } else {
      // Index 12 equals the number of good lines, so this text follows the done line.
      lines.push_back(c.text);
    }
    EXPECT_FALSE(ParseJournal(lines));
  }
  EXPECT_FALSE(ParseJournal({}));
}

// Each change is appended whole, and the journal is the file's last whole
// copy: one cut short anywhere (the launcher killed while writing it) leaves
// the copy before it. A file of anything else is reported, never taken for
// no journal.
TEST(SettlementJournal, IsTheFilesLastWholeCopy) {
  TempDir dir;
  ScopedWorkingDirectory inDir(dir.path());
  EXPECT_FALSE(ReadJournal(3));
  SettlementJournal open;
  open.nodeNumber = 12;
  open.hostPlayerNumber = 2;
  open.before = Settling().before;
  open.left = Settling().left;
  WriteJournal(3, open);
  EXPECT_EQ(ReadJournal(3), open);
  // The longest alias a drop file can give comes back as it was.
  SettlementJournal longAlias = Settling();
  longAlias.gameAlias = std::string(4096, '\xb0');
  WriteJournal(3, longAlias);
  EXPECT_EQ(ReadJournal(3), longAlias);
  WriteJournal(3, Settling());
  EXPECT_EQ(ReadJournal(3), Settling());

  // By now the file holds three copies: the open one, the long alias and Settling().
  const std::string written = ReadFileBytes(dir / "settle.3");
  SettlementJournal later = Settling();
  later.dayNetFolded = true;
  const std::string next = Crlf(JournalLines(later));
  // The cut stays below the full size, so the last pass lacks only the final line feed, and even
  // that copy must not count yet.
  for (size_t cut = 0; cut < next.size(); ++cut) {
    WriteFileBytes(dir / "settle.3", written + next.substr(0, cut));
    ASSERT_EQ(ReadJournal(3), Settling()) << cut;
  }
  WriteFileBytes(dir / "settle.3", written + next);
  EXPECT_EQ(ReadJournal(3), later);

  const std::string openCopy = Crlf(JournalLines(open));
  for (const std::string& bytes : {
           // Unlike a cut-off tail after a good copy, these have no whole copy to fall back on, or
           // hold complete lines that belong to no valid copy.
           std::string("EWCASINO SETTLEMENT 1\r\n"),
           openCopy.substr(0, openCopy.size() - 1),  // the only copy, cut short
           "garbage\r\n" + written,
           openCopy + "EWCASINO SETTLEMENT 1\r\nstage done\r\n" + next,  // one before the last
           written + next + "garbage\r\n",
       }) {
    WriteFileBytes(dir / "settle.3", bytes);
    EXPECT_THROW(ReadJournal(3), FileError) << bytes.substr(0, 60);
  }
  // The file still holds the last refused bytes, so removal must not depend on a readable journal;
  // the second call must accept that nothing is left.
  RemoveJournal(3);
  RemoveJournal(3);
  EXPECT_FALSE(ReadJournal(3));
}

}  // namespace
