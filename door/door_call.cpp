/*
 * Extracts the node number from the end of the drop file's path and the host player number from
 * its first line.
 */
#include "door/door_call.h"

#include <climits>

#include "platform/number_text.h"
#include "platform/text_file.h"

int NodeNumber(const std::string& dropFilePath) {
  size_t start = dropFilePath.size();
  while (start > 0 && dropFilePath[start - 1] >= '0' && dropFilePath[start - 1] <= '9') --start;
  long long value = 0;
  for (size_t i = start; i < dropFilePath.size(); ++i) {
    value = value * 10 + (dropFilePath[i] - '0');
    // Checked after each digit, so the long long cannot overflow however many digits the path ends
    // in.
    if (value > INT_MAX) return INT_MAX;  // no real node goes this high
  }
  return static_cast<int>(value);
}

std::optional<int> HostPlayerNumber(std::string_view firstLine) {
  std::optional<int64_t> value = DigitsValue(TrimmedText(firstLine, " "), kHighestHostPlayerNumber);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}
