/*
 * Reads the host's settings file over a set of defaults, and turns a local date into the 16-bit
 * day marker. The reader goes line by line and throws at the first line it cannot accept, so its
 * caller gets complete settings or none. A name given twice keeps its last value.
 */
#include "host/host_settings.h"

#include <sys/stat.h>

#include <cerrno>
#include <limits>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"

const char kHostSettingsFile[] = "wyrmhold.ini";

namespace {

// A whole number from `low` to `high`, digits only.
bool WholeNumberIn(const std::string& text, int64_t low, int64_t high, int64_t& value) {
  std::optional<int64_t> digits = DigitsValue(text, high);
  if (!digits || *digits < low) return false;
  value = *digits;
  return true;
}

}  // namespace

HostSettings ReadHostSettings(const std::string& hostDir) {
  HostSettings settings;
  const std::string path = ResolvePath(JoinPath(hostDir, kHostSettingsFile));
  struct stat st;
  // Only a file that is not there gives the defaults; another stat failure goes on to the read
  // below.
  if (stat(path.c_str(), &st) != 0 && errno == ENOENT) return settings;
  const std::vector<std::string> lines = ReadTextLines(path);
  for (size_t i = 0; i < lines.size(); ++i) {
    // A remark runs from # or ; to the line's end; no value holds either.
    const std::string line = TrimmedText(lines[i].substr(0, lines[i].find_first_of("#;")));
    if (line.empty()) continue;
    // Leaves by throwing, and the code after each call counts on that: `equals` and `number` are
    // then used without another check.
    auto Refuse = [&](const std::string& why) {
      throw FileError("read", path, 0, "line " + IntText(static_cast<int64_t>(i) + 1) + ": " + why);
    };
    size_t equals = line.find('=');
    if (equals == std::string::npos) Refuse("not of the form name = value");
    const std::string name = TrimmedText(line.substr(0, equals));
    const std::string value = TrimmedText(line.substr(equals + 1));
    int64_t number = 0;
    constexpr int64_t kMaxGold = std::numeric_limits<int32_t>::max();
    if (name == "start_gold" || name == "start_bank") {
      if (!WholeNumberIn(value, 0, kMaxGold, number)) Refuse(name + " must be 0 to 2147483647");
      (name == "start_gold" ? settings.startGold : settings.startBank) =
          static_cast<int32_t>(number);
    } else if (name == "start_level") {
      if (!WholeNumberIn(value, 1, std::numeric_limits<int16_t>::max(), number))
        Refuse("start_level must be 1 to 32767");
      settings.startLevel = static_cast<int16_t>(number);
    } else if (name == "day_marker") {
      if (value != "calendar" && value != "keep") Refuse("day_marker must be calendar or keep");
      settings.calendarDays = value == "calendar";
    } else {
      Refuse("unknown setting " + name);
    }
  }
  return settings;
}

uint16_t CalendarDayMarker(std::time_t now) {
  struct tm local {};
  localtime_r(&now, &local);
  // Days from the civil date, so that no time zone offset or leap second
  // shifts the day's number.
  int64_t y = local.tm_year + 1900;
  const int64_t m = local.tm_mon + 1;
  const int64_t d = local.tm_mday;
  // Years are counted from March, so January and February belong to the year before and the leap
  // day comes last.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yearOfEra = y - era * 400;
  const int64_t dayOfYear = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
  // 719468 is the day count from 1 March of year 0 to 1 January 1970. That date has era 4, year
  // 369 and day 306, so 584388 + 135080 - 719468 = 0.
  const int64_t days = era * 146097 + dayOfEra - 719468;
  // Keeps the low 16 bits, so day 65536 is marked 0 again.
  return static_cast<uint16_t>(days & 0xFFFF);
}
