// Numbers as callers type them and files hold them: TextValue and the
// rounding into integer fields, the one reading of a drop file's player
// number, the bridge's Form B numbers and record argument, and the number
// texts the programs write, which must read back as what they were.
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "bridge/bridge.h"
#include "door/door_call.h"
#include "fuzz/support.h"
#include "platform/number_text.h"
#include "shared/exchange_file.h"

namespace {

bool SameValue(double a, double b) {
  return a == b || (std::isnan(a) && std::isnan(b));
}

// Rounding into a field: the nearest whole number, halves to the even one,
// and the end of the field for a value beyond it.
template <typename T>
void CheckRounding(double value, T rounded) {
  constexpr double kLow = std::numeric_limits<T>::min();
  constexpr double kHigh = std::numeric_limits<T>::max();
  if (std::isnan(value)) {
    FUZZ_CHECK(rounded == 0);
  } else if (value <= kLow) {
    FUZZ_CHECK(rounded == std::numeric_limits<T>::min());
  } else if (value >= kHigh) {
    FUZZ_CHECK(rounded == std::numeric_limits<T>::max());
  } else {
    double off = std::fabs(static_cast<double>(rounded) - value);
    FUZZ_CHECK(off <= 0.5);
    if (off == 0.5) FUZZ_CHECK(rounded % 2 == 0);
  }
}

template <typename T>
T Take(const uint8_t* data, size_t size) {
  T value{};
  std::memcpy(&value, data, std::min(size, sizeof value));
  return value;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(InputText(data, size));

  double value = TextValue(text);
  // Leading blanks are skipped, and reading stops at a character that no
  // number form takes, so neither changes the value.
  FUZZ_CHECK(SameValue(value, TextValue(" " + text)));
  FUZZ_CHECK(SameValue(value, TextValue(text + "Z")));
  CheckRounding(value, RoundToInt32(value));
  CheckRounding(value, RoundToInt16(value));

  // A player number is a whole number in range, and TextValue agrees with it.
  if (std::optional<int> player = HostPlayerNumber(text)) {
    FUZZ_CHECK(*player >= 0 && *player <= kHighestHostPlayerNumber);
    FUZZ_CHECK(value == *player);
    FUZZ_CHECK(HostPlayerNumber(IntText(*player)) == player);
  }
  // A Form B number is a whole 32-bit number, and TextValue agrees with it.
  if (std::optional<int32_t> number = ParseFormBNumber(text)) {
    FUZZ_CHECK(value == *number);
    FUZZ_CHECK(ParseFormBNumber(SignedText(*number)) == number);
  }
  if (std::optional<int16_t> record = TakeRecordNumber(text)) {
    FUZZ_CHECK(*record >= 0 && *record <= kMaxRecordNumber);
  }

  // The texts the programs write read back as the numbers they were.
  const int64_t wide = Take<int64_t>(data, size);
  FUZZ_CHECK(TextValue(IntText(wide)) == static_cast<double>(wide));
  FUZZ_CHECK(TextValue(SignedText(wide)) == static_cast<double>(wide));
  const int32_t narrow = Take<int32_t>(data, size);
  FUZZ_CHECK(ParseFormBNumber(SignedText(narrow)) == narrow);
  FUZZ_CHECK(RoundToInt32(TextValue(IntText(narrow))) == narrow);
  const int player = Take<uint16_t>(data, size);
  std::optional<int> expected;
  if (player <= kHighestHostPlayerNumber) expected = player;
  FUZZ_CHECK(HostPlayerNumber(" " + IntText(player) + " ") == expected);
  return 0;
}
