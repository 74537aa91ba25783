// The visit log's line, byte for byte, and a log that cannot be written.
#include "launcher/visit_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

// Checks the text a finished visit leaves in ewcasino.log and how that text is found again.
// VisitLogLine builds the line from a VisitLogEntry, with the name escaped as LogSafeName does and
// the ending worded as SessionEndName does; AppendVisitLog adds it to the file, and VisitLogged
// looks for it from a byte offset. The file tests work in temporary folders because the log is
// opened by its bare name.
TEST(VisitLog, LineForm) {
  VisitLogEntry entry;
  entry.dateAndTime = "2024-05-06 07:08:09";
  entry.nodeNumber = 12;
  entry.hostPlayerNumber = 0;
  entry.name = "`@Morgana";
  entry.ended = SessionEnd::kCarrier;
  entry.handBefore = 25000;
  entry.bankBefore = -5;
  entry.handAfter = 0;
  entry.bankAfter = 120000;
  entry.net = -25000;
  // The figures read hand+bank, so a bank of -5 shows as "+-5". The net is printed as given and
  // not worked out from the gold: here the total rises by 95005 while the net says -25000.
  EXPECT_EQ(VisitLogLine(entry),
            "2024-05-06 07:08:09 node 12 player 0 \"`@Morgana\" ended carrier gold 25000+-5 -> "
            "0+120000 net -25000");
}

TEST(VisitLog, NamesAreMadeSafe) {
  // The name with control bytes needs its length of 13 spelled out, since it contains a zero byte
  // that would otherwise end it early. Printable ASCII stays as it is, apart from the quote and
  // backslash, which gain a backslash.
  const struct {
    std::string name;
    const char* shown;
  } cases[] = {
      {"Plain Name", "Plain Name"},
      {"say \"hi\"", "say \\\"hi\\\""},
      {"back\\slash", "back\\\\slash"},
      {std::string("a\nb\rc\x1b[2Jd\x7f\0e", 13), "a\\x0Ab\\x0Dc\\x1B[2Jd\\x7F\\x00e"},
      {"\x82t\xe9", "\\x82t\\xE9"},  // code page 437 letters too
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LogSafeName(c.name), c.shown) << c.shown;
}

TEST(VisitLog, EveryEndHasItsWord) {
  const struct {
    SessionEnd end;
    const char* word;
  } cases[] = {{SessionEnd::kLeft, "left"},   {SessionEnd::kTime, "time"},
               {SessionEnd::kIdle, "idle"},   {SessionEnd::kCarrier, "carrier"},
               {SessionEnd::kSysop, "sysop"}, {SessionEnd::kError, "error"},
               {SessionEnd::kBusy, "busy"}};
  for (const auto& c : cases) EXPECT_EQ(SessionEndName(c.end), c.word);
}

// How a launcher that may have been stopped just after logging a visit finds
// its line: after the offset, whatever the time and the end, but no refusal.
TEST(VisitLog, FindsAVisitsLineAfterTheOffset) {
  VisitLogEntry entry;
  entry.dateAndTime = "2024-05-07 10:00:00";
  entry.nodeNumber = 3;
  entry.hostPlayerNumber = 1;
  entry.name = "A \"B\"";
  entry.ended = SessionEnd::kError;
  entry.handBefore = 10;
  entry.bankBefore = 20;
  entry.handAfter = 5;
  entry.bankAfter = 20;
  entry.net = -5;
  const std::string earlier =
      "2024-05-06 07:08:09 node 0 player 0 \"C\" ended left gold 0+0 -> 0+0 net 0\r\n";
  const std::string figures = " gold 10+20 -> 5+20 net -5\r\n";
  const std::string who = " node 3 player 1 \"A \\\"B\\\"\" ended ";
  // The entry says 10:00:00 and "error", while the matching lines say 09:59:59 and another ending,
  // so only node, player, name and figures identify a visit. The line is 84 bytes long, so an
  // offset 60 bytes past the earlier line falls inside it and leaves only its tail, which must not
  // match. An offset of 100000 lies beyond the end of the log, and the search must then still find
  // the line.
  const struct {
    const char* what;
    std::string after;  // the log after the earlier line
    int64_t offset;
    bool found;
  } cases[] = {
      {"the line, logged as it ended then", "2024-05-07 09:59:59" + who + "left" + figures, 0,
       true},
      {"after the offset", "2024-05-07 09:59:59" + who + "carrier" + figures,
       static_cast<int64_t>(earlier.size()), true},
      {"before the offset only", "2024-05-07 09:59:59" + who + "left" + figures + "x\r\n",
       static_cast<int64_t>(earlier.size() + 60), false},
      {"a log cut shorter since", "2024-05-07 09:59:59" + who + "left" + figures, 100000, true},
      {"a refusal with the same figures", "2024-05-07 09:59:59" + who + "busy" + figures, 0, false},
      {"another node", "2024-05-07 09:59:59 node 4 player 1 \"A \\\"B\\\"\" ended left" + figures,
       0, false},
      {"other figures", "2024-05-07 09:59:59" + who + "left gold 10+20 -> 5+20 net -6\r\n", 0,
       false},
      {"nothing more", "", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    ScopedWorkingDirectory inDir(dir.path());
    WriteFileBytes(dir / "ewcasino.log", earlier + c.after);
    EXPECT_EQ(VisitLogged(entry, c.offset), c.found);
  }
  TempDir empty;
  ScopedWorkingDirectory inEmpty(empty.path());
  // With no log file the answer is plainly no, not an error.
  EXPECT_FALSE(VisitLogged(entry, 0));
}

TEST(VisitLog, AppendsOneLineEachAndSurvivesALogItCannotWrite) {
  TempDir dir;
  ScopedWorkingDirectory inDir(dir.path());
  VisitLogEntry entry;
  entry.dateAndTime = "2024-05-06 07:08:09";
  // The fields left unset show their defaults in the expected text: node and player 0, no gold,
  // and an ending of "left".
  entry.name = "A";
  EXPECT_TRUE(AppendVisitLog(entry));
  entry.ended = SessionEnd::kBusy;
  EXPECT_TRUE(AppendVisitLog(entry));
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.log"),
            "2024-05-06 07:08:09 node 0 player 0 \"A\" ended left gold 0+0 -> 0+0 net 0\r\n"
            "2024-05-06 07:08:09 node 0 player 0 \"A\" ended busy gold 0+0 -> 0+0 net 0\r\n");

  TempDir other;
  ScopedWorkingDirectory inOther(other.path());
  // A folder under the log's name makes opening it for writing fail even for root, whom file
  // permissions would not stop. The failure must come back as false.
  ASSERT_EQ(mkdir("ewcasino.log", 0755), 0);
  EXPECT_FALSE(AppendVisitLog(entry));
}

}  // namespace
