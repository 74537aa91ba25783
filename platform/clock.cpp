#include "platform/clock.h"

#include <time.h>

#include <cerrno>
#include <cstdio>

int64_t TicksToMs(int64_t ticks) {
  // Multiplying first leaves a single rounding, at the division: 1 tick gives 54 ms, and
  // MsToTicks(54) gives 0, so a round trip can lose a tick.
  return ticks * 10000 / 182;
}

int64_t MsToTicks(int64_t ms) {
  return ms * 182 / 10000;
}

namespace {

std::string FormatTimeOfDay(int64_t secondsOfDay) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(secondsOfDay / 3600),
                static_cast<int>(secondsOfDay / 60 % 60), static_cast<int>(secondsOfDay % 60));
  return text;
}

class RealClock : public Clock {
 public:
  std::string TimeOfDay() const override {
    time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    return FormatTimeOfDay(local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec);
  }

  std::string DateAndTime() const override { return LocalDateAndTime(time(nullptr)); }

  int64_t MonotonicMs() const override {
    struct timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
  }

  void Sleep(int64_t ms) override {
    if (ms <= 0) return;
    struct timespec ts {
      static_cast<time_t>(ms / 1000), static_cast<long>(ms % 1000) * 1000000
    };
    // nanosleep puts the time still to go back into ts, so a pause broken by a signal resumes for
    // the remainder only.
    while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
    }
  }
};

constexpr int64_t kDayMs = 24LL * 3600 * 1000;

}  // namespace

Clock& SystemClock() {
  static RealClock clock;
  return clock;
}

std::string LocalDateAndTime(int64_t secondsSince1970) {
  const time_t when = static_cast<time_t>(secondsSince1970);
  struct tm local {};
  localtime_r(&when, &local);
  char text[32];
  strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

int SecondsSinceMidnight(const std::string& hhmmss) {
  int h, m, s;
  if (hhmmss.size() != 8 || std::sscanf(hhmmss.c_str(), "%2d:%2d:%2d", &h, &m, &s) != 3) return 0;
  return h * 3600 + m * 60 + s;
}

ManualClock::ManualClock(std::string timeOfDay, int64_t monotonicMs)
    : dayMs_(SecondsSinceMidnight(timeOfDay) * 1000LL), monotonicMs_(monotonicMs) {}

std::string ManualClock::TimeOfDay() const {
  return FormatTimeOfDay(dayMs_ / 1000);
}

void ManualClock::Advance(int64_t ms) {
  monotonicMs_ += ms;
  // Adding a day before the second modulo brings a negative step back into range: from 0, a step
  // of -1000 gives 86399000, which is 23:59:59.
  dayMs_ = ((dayMs_ + ms) % kDayMs + kDayMs) % kDayMs;
}

void ManualClock::SetTimeOfDay(const std::string& hhmmss) {
  dayMs_ = SecondsSinceMidnight(hhmmss) * 1000LL;
}
