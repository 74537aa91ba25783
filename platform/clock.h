// The clock: time of day and the 18.2-a-second tick count of the door kit.
//
// Everything that reads the time goes through a Clock so that tests can put a
// ManualClock in its place and move time on without sleeping.
#pragma once

#include <cstdint>
#include <string>

// Milliseconds of a wait of `ticks` clock ticks (ticks x 1000 / 18.2).
int64_t TicksToMs(int64_t ticks);
// Whole ticks in `ms` milliseconds.
int64_t MsToTicks(int64_t ms);

class Clock {
 public:
  virtual ~Clock() = default;
  // The local wall clock as the 8-character text hh:mm:ss.
  virtual std::string TimeOfDay() const = 0;
  // The local date and time as "YYYY-MM-DD hh:mm:ss", as logs show it.
  virtual std::string DateAndTime() const = 0;
  // A monotonic count of milliseconds; only differences mean anything.
  virtual int64_t MonotonicMs() const = 0;
  // An unsupervised pause (the door kit's waits are its own, in poll()).
  virtual void Sleep(int64_t ms) = 0;

  int64_t Ticks() const { return MsToTicks(MonotonicMs()); }
};

// The real clock of this machine.
Clock& SystemClock();

// A clock that moves only when told to; Sleep moves it on by the pause.
class ManualClock : public Clock {
 public:
  explicit ManualClock(std::string timeOfDay = "12:00:00", int64_t monotonicMs = 0);
  std::string TimeOfDay() const override;
  // The date stays as set (2000-01-01 at first); the time is TimeOfDay's.
  std::string DateAndTime() const override { return date_ + " " + TimeOfDay(); }
  int64_t MonotonicMs() const override { return monotonicMs_; }
  void Sleep(int64_t ms) override { Advance(ms); }

  // Moves both the monotonic count and the time of day on (past midnight too).
  void Advance(int64_t ms);
  // Sets the time of day only ("hh:mm:ss"); the monotonic count is kept.
  void SetTimeOfDay(const std::string& hhmmss);
  void SetDate(const std::string& yyyymmdd) { date_ = yyyymmdd; }

 private:
  std::string date_ = "2000-01-01";
  int64_t dayMs_;  // milliseconds since midnight
  int64_t monotonicMs_;
};

// The local date and time of `secondsSince1970` as "YYYY-MM-DD hh:mm:ss",
// as logs and the sysop's views show a moment.
std::string LocalDateAndTime(int64_t secondsSince1970);

// Seconds since midnight of an hh:mm:ss text (0 for a text of another form).
int SecondsSinceMidnight(const std::string& hhmmss);
