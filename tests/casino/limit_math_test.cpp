#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "casino/limits.h"

namespace {

TEST(ScaledLimit, GrowsWithTheCubeOfTheLevel) {
  struct Case {
    int32_t base;
    int16_t level;
    int32_t expected;
  };
  const Case cases[] = {
      {100, 3, 2700},
      {1000, 12, 1728000},
      {100, 1, 100},
      {100, 2, 800},
      {100, 0, 0},      // no limit
      {100, -2, -800},  // negative: also no limit
      {0, 50, 0},
      // Beyond the 32-bit range the limit stops at its end.
      {100000, 28, std::numeric_limits<int32_t>::max()},
      {100000, 27, 1968300000},
      {100000, 32767, std::numeric_limits<int32_t>::max()},
      {100000, -32768, std::numeric_limits<int32_t>::min()},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ScaledLimit(c.base, c.level), c.expected) << c.base << " x " << c.level << "^3";
  }
}

TEST(MinutesToCharge, CountsMinuteBoundariesWithinOneHourChange) {
  struct Case {
    std::string last;
    std::string now;
    int expected;
  };
  const Case cases[] = {
      {"09:58:10", "10:00:30", 2},
      {"09:50:00", "11:10:00", 20},  // only one hour is allowed for
      {"23:59:30", "00:00:10", 0},   // a change of day charges nothing
      {"10:15:59", "10:16:00", 1},   // a second across a boundary costs a minute
      {"10:15:00", "10:15:59", 0},
      {"10:15:30", "10:15:30", 0},
      {"10:59:59", "11:00:00", 1},
      {"10:30:00", "11:29:00", 59},
      {"10:30:00", "11:45:00", 75},
      {"10:20:00", "10:10:00", 0},  // the clock put back charges nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(MinutesToCharge(c.last, c.now), c.expected) << c.last << " -> " << c.now;
  }
}

}  // namespace
