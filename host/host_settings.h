// The host's settings file, wyrmhold.ini in the host directory: what a new
// character starts with and how the host's day is kept. Every line is
// "name = value"; a remark runs from # or ; to the end of its line, so a
// line may be a remark of its own or end with one.
// A missing file means the defaults.
//
//   start_gold  = 500       gold in hand of a new character (0-2147483647)
//   start_bank  = 0         gold in the bank of a new character
//   start_level = 1         level of a new character (1-32767)
//   day_marker  = calendar  calendar: a caller's day marker is set to the day's
//                           date at each visit, so the casino's day follows
//                           the calendar; keep: never changed (a real host
//                           game's own maintenance keeps it)
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

struct HostSettings {
  int32_t startGold = 500;
  int32_t startBank = 0;
  int16_t startLevel = 1;
  bool calendarDays = true;
};

// The settings file's name in the host directory.
extern const char kHostSettingsFile[];

// Reads the settings of `hostDir`. Throws FileError naming the file and the
// line for a name it does not know or a value out of range.
HostSettings ReadHostSettings(const std::string& hostDir);

// The day marker of the local date of `now`: days since 1 January 1970, in
// the 16 bits the marker holds.
uint16_t CalendarDayMarker(std::time_t now);
