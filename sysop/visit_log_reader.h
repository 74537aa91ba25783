// Reading the visit log (ewcasino.log, the launcher's line form) for the
// sysop's views: a line at a time, so a log of any size costs the same
// memory.
#pragma once

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"

// One line of the visit log, taken apart.
struct LoggedVisit {
  std::string date;  // YYYY-MM-DD
  std::string time;  // hh:mm:ss
  int node = 0;
  int player = 0;    // the host player number
  std::string name;  // as the log writes it, escapes and all
  std::string ended;
  long long net = 0;
};

// The visit a line holds; nothing for a line of any other form.
std::optional<LoggedVisit> ParseLogLine(const std::string& line);
// Calls `visit` for every line of the log at `path` that reads (none when
// the log is missing). Throws FileError when it cannot be read.
void ForEachLoggedVisit(const std::string& path,
                        const std::function<void(const LoggedVisit&)>& visit);
// The log's escapes (\xNN, \", \\) turned back into the name's bytes.
std::string LoggedName(const std::string& escaped);
// The visit log of the casino installed in `hostDir`.
std::string VisitLogPath(const std::string& hostDir);
// Today's local date by `clock`, as the log writes dates (YYYY-MM-DD).
std::string Today(const Clock& clock);
// The date `daysBack` days before `date`, both YYYY-MM-DD.
std::string DateBefore(const std::string& date, int daysBack);
// True when `text` is a date of the calendar written YYYY-MM-DD.
bool IsDate(const std::string& text);

// The `count` biggest wins (or losses) of the visits offered, biggest first;
// a visit that neither won nor lost is passed over.
class Biggest {
 public:
  Biggest(size_t count, bool wins) : count_(count), wins_(wins) {}
  void Offer(const LoggedVisit& visit);
  const std::vector<LoggedVisit>& visits() const { return best_; }

 private:
  size_t count_;
  bool wins_;
  std::vector<LoggedVisit> best_;
};
