#include "door/door_call.h"

#include <climits>

int NodeNumber(const std::string& dropFilePath) {
  size_t start = dropFilePath.size();
  while (start > 0 && dropFilePath[start - 1] >= '0' && dropFilePath[start - 1] <= '9') --start;
  long long value = 0;
  for (size_t i = start; i < dropFilePath.size(); ++i) {
    value = value * 10 + (dropFilePath[i] - '0');
    if (value > INT_MAX) return INT_MAX;  // no real node goes this high
  }
  return static_cast<int>(value);
}

std::optional<int> HostPlayerNumber(std::string_view firstLine) {
  size_t start = firstLine.find_first_not_of(' ');
  if (start == std::string_view::npos) return std::nullopt;
  size_t end = firstLine.find_last_not_of(' ') + 1;
  int value = 0;
  for (size_t i = start; i < end; ++i) {
    char c = firstLine[i];
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
    if (value > kHighestHostPlayerNumber) return std::nullopt;
  }
  return value;
}
