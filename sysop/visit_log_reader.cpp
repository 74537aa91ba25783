#include "sysop/visit_log_reader.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string_view>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/file_names.h"
#include "sysop/install.h"

namespace {

// Reads a log line from left to right; each step fails without moving on.
class LineCursor {
 public:
  explicit LineCursor(std::string_view line) : rest_(line) {}
  bool Literal(std::string_view text) {
    if (!rest_.starts_with(text)) return false;
    rest_.remove_prefix(text.size());
    return true;
  }
  // A whole number of at most ten digits, with a "-" in front when `sign`.
  std::optional<long long> Number(bool sign) {
    const bool negative = sign && Literal("-");
    size_t digits = 0;
    while (digits < rest_.size() && digits <= 10 && rest_[digits] >= '0' && rest_[digits] <= '9')
      ++digits;
    const std::optional<int64_t> value = DigitsValue(rest_.substr(0, digits), 9999999999);
    if (!value) return std::nullopt;
    rest_.remove_prefix(digits);
    return negative ? -*value : *value;
  }
  // The text up to the next unescaped quote, escapes kept, and the quote.
  std::optional<std::string> Quoted() {
    std::string text;
    for (size_t at = 0; at < rest_.size(); ++at) {
      if (rest_[at] == '"') {
        rest_.remove_prefix(at + 1);
        return text;
      }
      if (rest_[at] == '\\' && at + 1 < rest_.size()) text += rest_[at++];
      text += rest_[at];
    }
    return std::nullopt;
  }
  std::string Word() {
    const size_t end = std::min(rest_.find(' '), rest_.size());
    std::string word(rest_.substr(0, end));
    rest_.remove_prefix(end);
    return word;
  }
  bool AtEnd() const { return rest_.empty(); }

 private:
  std::string_view rest_;
};

}  // namespace

std::optional<LoggedVisit> ParseLogLine(const std::string& line) {
  if (line.size() < 20 || line[4] != '-' || line[10] != ' ') return std::nullopt;
  LoggedVisit visit;
  visit.date = line.substr(0, 10);
  visit.time = line.substr(11, 8);
  LineCursor cursor(std::string_view(line).substr(19));
  std::optional<long long> node, player, net;
  std::optional<std::string> name;
  if (!cursor.Literal(" node ") || !(node = cursor.Number(false)) || !cursor.Literal(" player ") ||
      !(player = cursor.Number(false)) || !cursor.Literal(" \"") || !(name = cursor.Quoted()) ||
      !cursor.Literal(" ended "))
    return std::nullopt;
  visit.ended = cursor.Word();
  if (!cursor.Literal(" gold ")) return std::nullopt;
  for (const char* between : {"+", " -> ", "+", " net "})
    if (!cursor.Number(true) || !cursor.Literal(between)) return std::nullopt;
  if (!(net = cursor.Number(true)) || !cursor.AtEnd() || *node > 99999 || *player > 99999)
    return std::nullopt;
  visit.node = static_cast<int>(*node);
  visit.player = static_cast<int>(*player);
  visit.name = *name;
  visit.net = *net;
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

namespace {

// The calendar date a YYYY-MM-DD text names; an invalid one for any other text.
std::chrono::year_month_day DateOf(const std::string& text) {
  using namespace std::chrono;
  if (text.size() != 10 || text[4] != '-' || text[7] != '-') return year_month_day{};
  const std::string_view whole(text);
  const std::optional<int64_t> y = DigitsValue(whole.substr(0, 4), 9999);
  const std::optional<int64_t> m = DigitsValue(whole.substr(5, 2), 99);
  const std::optional<int64_t> d = DigitsValue(whole.substr(8, 2), 99);
  if (!y || !m || !d) return year_month_day{};
  return year_month_day{year{static_cast<int>(*y)}, month{static_cast<unsigned>(*m)},
                        day{static_cast<unsigned>(*d)}};
}

}  // namespace

std::string Today(const Clock& clock) {
  return clock.DateAndTime().substr(0, 10);
}

bool IsDate(const std::string& text) {
  return DateOf(text).ok();
}

std::string DateBefore(const std::string& date, int daysBack) {
  using namespace std::chrono;
  const year_month_day then{sys_days{DateOf(date)} - days{daysBack}};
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
  return ResolvePath(JoinPath(CasinoDirOf(hostDir), kVisitLogFile));
}

void Biggest::Offer(const LoggedVisit& visit) {
  const long long amount = wins_ ? visit.net : -visit.net;
  if (amount <= 0) return;
  auto at = std::find_if(best_.begin(), best_.end(),
                         [&](const LoggedVisit& v) { return (wins_ ? v.net : -v.net) < amount; });
  best_.insert(at, visit);
  if (best_.size() > count_) best_.pop_back();
}
