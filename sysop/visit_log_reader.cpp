#include "sysop/visit_log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "sysop/install.h"

std::optional<LoggedVisit> ParseLogLine(const std::string& line) {
  LoggedVisit visit;
  if (line.size() < 20 || line[4] != '-' || line[10] != ' ') return std::nullopt;
  visit.date = line.substr(0, 10);
  visit.time = line.substr(11, 8);
  int used = 0;
  if (std::sscanf(line.c_str() + 19, " node %d player %d \"%n", &visit.node, &visit.player,
                  &used) != 2 ||
      used == 0)
    return std::nullopt;
  size_t at = 19 + static_cast<size_t>(used);
  while (at < line.size() && line[at] != '"') {
    if (line[at] == '\\' && at + 1 < line.size()) visit.name += line[at++];
    visit.name += line[at++];
  }
  if (at >= line.size()) return std::nullopt;
  char ended[16];
  long long a, b, c, d;
  if (std::sscanf(line.c_str() + at + 1, " ended %15s gold %lld+%lld -> %lld+%lld net %lld", ended,
                  &a, &b, &c, &d, &visit.net) != 6)
    return std::nullopt;
  visit.ended = ended;
  return visit;
}

// One piece of the file and one line at a time; a line longer than any the
// launcher writes is passed over.
void ForEachLoggedVisit(const std::string& path,
                        const std::function<void(const LoggedVisit&)>& visit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw FileError("open", path, errno);
  }
  char buffer[65536];
  std::string line;
  bool tooLong = false;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw FileError("read", path, err);
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!tooLong)
          if (std::optional<LoggedVisit> logged = ParseLogLine(line)) visit(*logged);
        line.clear();
        tooLong = false;
      } else if (line.size() < kLongestTextLine) {
        line += c;
      } else {
        tooLong = true;
      }
    }
    if (n == 0) break;
  }
  close(fd);
}

std::string DateBefore(int daysBack) {
  using namespace std::chrono;
  const std::string today = SystemClock().DateAndTime().substr(0, 10);
  const year_month_day now{year{std::stoi(today.substr(0, 4))},
                           month{static_cast<unsigned>(std::stoi(today.substr(5, 2)))},
                           day{static_cast<unsigned>(std::stoi(today.substr(8, 2)))}};
  const year_month_day then{sys_days{now} - days{daysBack}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(then.year()),
                static_cast<unsigned>(then.month()), static_cast<unsigned>(then.day()));
  return text;
}

std::string LoggedName(const std::string& escaped) {
  std::string name;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(escaped[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(escaped[i + 3]))) {
      name += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (escaped[i] == '\\' && i + 1 < escaped.size()) {
      name += escaped[++i];
    } else {
      name += escaped[i];
    }
  }
  return name;
}

std::string VisitLogPath(const std::string& hostDir) {
  return ResolvePath(JoinPath(CasinoDirOf(hostDir), "ewcasino.log"));
}

void Biggest::Offer(const LoggedVisit& visit) {
  const long long amount = wins_ ? visit.net : -visit.net;
  if (amount <= 0) return;
  auto at = std::find_if(best_.begin(), best_.end(),
                         [&](const LoggedVisit& v) { return (wins_ ? v.net : -v.net) < amount; });
  best_.insert(at, visit);
  if (best_.size() > count_) best_.pop_back();
}
