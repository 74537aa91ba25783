// The visit log's line, byte for byte, and a log that cannot be written.
#include "launcher/visit_log.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "tests/support/run_program.h"

namespace {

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
  EXPECT_EQ(VisitLogLine(entry),
            "2024-05-06 07:08:09 node 12 player 0 \"`@Morgana\" ended carrier gold 25000+-5 -> "
            "0+120000 net -25000");
}

TEST(VisitLog, NamesAreMadeSafe) {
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

TEST(VisitLog, AppendsOneLineEachAndSurvivesALogItCannotWrite) {
  TempDir dir;
  ScopedWorkingDirectory inDir(dir.path());
  VisitLogEntry entry;
  entry.dateAndTime = "2024-05-06 07:08:09";
  entry.name = "A";
  EXPECT_TRUE(AppendVisitLog(entry));
  entry.ended = SessionEnd::kBusy;
  EXPECT_TRUE(AppendVisitLog(entry));
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.log"),
            "2024-05-06 07:08:09 node 0 player 0 \"A\" ended left gold 0+0 -> 0+0 net 0\r\n"
            "2024-05-06 07:08:09 node 0 player 0 \"A\" ended busy gold 0+0 -> 0+0 net 0\r\n");

  TempDir other;
  ScopedWorkingDirectory inOther(other.path());
  ASSERT_EQ(mkdir("ewcasino.log", 0755), 0);
  EXPECT_FALSE(AppendVisitLog(entry));
}

}  // namespace
