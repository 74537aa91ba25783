// The clock: tick arithmetic, the time-of-day text, and the manual clock
// that the timer tests put in place of the real one.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <time.h>

#include <regex>

#include "tests/support/run_program.h"

namespace {

TEST(Clock, TicksAre18Point2ASecond) {
  EXPECT_EQ(TicksToMs(182), 10000);
  EXPECT_EQ(TicksToMs(1092), 60000);  // a minute
  EXPECT_EQ(TicksToMs(18), 989);
  EXPECT_EQ(MsToTicks(60000), 1092);
  EXPECT_EQ(MsToTicks(1000), 18);
  EXPECT_EQ(MsToTicks(54), 0);
}

TEST(Clock, SystemTimeOfDayIsHhMmSs) {
  EXPECT_TRUE(std::regex_match(SystemClock().TimeOfDay(),
                               std::regex("([01][0-9]|2[0-3]):[0-5][0-9]:[0-5][0-9]")));
}

// A moment in the zone the machine is set to, as the logs stamp it.
TEST(Clock, LocalDateAndTimeIsThatOfTheZone) {
  const struct {
    const char* zone;
    int64_t seconds;
    const char* shown;
  } cases[] = {
      {"UTC0", 0, "1970-01-01 00:00:00"},
      {"UTC0", 1000000000, "2001-09-09 01:46:40"},
      {"XXX-2", 0, "1970-01-01 02:00:00"},
      {"XXX+5", 0, "1969-12-31 19:00:00"},
  };
  for (const auto& c : cases) {
    ScopedEnvironment zone("TZ", c.zone);
    tzset();
    EXPECT_EQ(LocalDateAndTime(c.seconds), c.shown) << c.zone;
  }
  tzset();
  EXPECT_TRUE(std::regex_match(
      SystemClock().DateAndTime(),
      std::regex("[0-9]{4}-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]")));
}

TEST(ManualClock, MovesOnlyWhenToldAndWrapsAtMidnight) {
  ManualClock clock("23:59:58", 5000);
  EXPECT_EQ(clock.TimeOfDay(), "23:59:58");
  EXPECT_EQ(clock.Ticks(), 91);
  clock.Sleep(3000);
  EXPECT_EQ(clock.TimeOfDay(), "00:00:01");
  EXPECT_EQ(clock.MonotonicMs(), 8000);
  clock.SetTimeOfDay("12:30:00");
  EXPECT_EQ(clock.TimeOfDay(), "12:30:00");
  EXPECT_EQ(clock.MonotonicMs(), 8000);
  EXPECT_EQ(SecondsSinceMidnight("01:02:03"), 3723);
  EXPECT_EQ(SecondsSinceMidnight("noon"), 0);
}

}  // namespace
