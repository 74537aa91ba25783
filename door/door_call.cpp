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
