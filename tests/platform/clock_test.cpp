// The clock: tick arithmetic, the time-of-day text, and the manual clock
// that the timer tests put in place of the real one.
#include "platform/clock.h"

#include <gtest/gtest.h>

#include <regex>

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
