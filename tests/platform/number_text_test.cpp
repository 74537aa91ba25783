// Reading numbers from text, rounding into integer fields, and the two text
// forms numbers are written in.
#include "platform/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>

namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
// A result outside the 32-bit range is held at the nearer of these two ends; it does not wrap
// round.
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();

// Each text is read into a double, and that same double is then rounded into 32 bits: "2.5" reads
// as 2.5 and is stored as 2, "3.5" is stored as 4. Reading keeps the number found before the first
// character that cannot continue it, so "1,000" gives 1, and text that does not begin with a
// number gives 0.
TEST(TextValue, ReadsNumbersTheWayCallersTypeThem) {
  const struct {
    std::string text;
    double value;
    int32_t stored;  // the value rounded into a 32-bit field
  } cases[] = {
      {"1 000", 1000, 1000},  // blanks inside a number are skipped
      {"  -2.5e1", -25, -25},
      {"\t+7\r\n", 7, 7},
      {"1 2 . 5", 12.5, 12},
      {"- 5", -5, -5},
      {"&HFF", 255, 255},
      {"&hff", 255, 255},
      {"&o17", 15, 15},
      {"&H1G", 1, 1},  // stops at the first character that is no hex digit
      {"&O8", 0, 0},
      {"&H FF", 0, 0},  // nothing is skipped after the ampersand
      {"&", 0, 0},
      {"12abc", 12, 12},
      {"1,000", 1, 1},
      {"1.5.3", 1.5, 2},
      {"", 0, 0},
      {"   ", 0, 0},
      {"abc", 0, 0},
      {"1D2", 100, 100},
      {"1d-2", 0.01, 0},
      {"2E+1", 20, 20},
      {"3e", 3, 3},  // an exponent without digits is no exponent
      {".5", 0.5, 0},
      {"-.5", -0.5, 0},
      {"2.5", 2.5, 2},
      {"3.5", 3.5, 4},
      {"-", 0, 0},
      {"+-5", 0, 0},
      {"1e400", kInf, kMax32},
      {"-1e400", -kInf, kMin32},
      {"5000000000", 5e9, kMax32},
      {"-5000000000", -5e9, kMin32},
      {"2147483647", 2147483647.0, kMax32},
      {"-2147483648", -2147483648.0, kMin32},
  };
  for (const auto& c : cases) {
    double v = TextValue(c.text);
    // This comparison takes -0 and 0 as equal, so only signbit, in the next test, can tell them
    // apart.
    EXPECT_DOUBLE_EQ(v, c.value) << '"' << c.text << '"';
    EXPECT_EQ(RoundToInt32(v), c.stored) << '"' << c.text << '"';
  }
}

TEST(TextValue, NeverGivesNegativeZero) {
  EXPECT_FALSE(std::signbit(TextValue("-0")));
  EXPECT_FALSE(std::signbit(TextValue("-")));
}

// The strict reading of a number that names a record, a node or a socket.
TEST(DigitsValue, OnlyDigitsUpToTheHighestAreANumber) {
  // The highest value is itself allowed: 32766 passes against 32766 and 32767 does not. Leading
  // zeros are accepted, but one sign, blank or point makes the whole text no number, where
  // TextValue would still read 1 from " 1".
  const struct {
    std::string text;
    int64_t highest;
    std::optional<int64_t> value;
  } cases[] = {
      {"0", 9, 0},
      {"007", 9, 7},
      {"32766", 32766, 32766},
      {"32767", 32766, std::nullopt},
      {"9223372036854775807", INT64_MAX, INT64_MAX},
      {"9223372036854775808", INT64_MAX, std::nullopt},  // would overflow
      {"99999999999999999999999", 99999, std::nullopt},
      {"", 9, std::nullopt},
      {" 1", 9, std::nullopt},
      {"1 ", 9, std::nullopt},
      {"+1", 9, std::nullopt},
      {"-1", 9, std::nullopt},
      {"1.0", 9, std::nullopt},
      {"&H1", 9, std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(DigitsValue(c.text, c.highest), c.value) << c.text;
}

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  // Halves go to the even side below zero too: -2.5 gives -2 and -1.5 gives -2. 2.5001 is past the
  // half and goes to 3.
  const struct {
    double value, rounded;
  } cases[] = {
      {0.5, 0},   {1.5, 2},           {2.5, 2},     {3.5, 4},    {-0.5, 0},
      {-1.5, -2}, {-2.5, -2},         {2.4999, 2},  {2.5001, 3}, {-2.5001, -3},
      {7, 7},     {1e15 + 0.5, 1e15}, {kInf, kInf},
  };
  for (const auto& c : cases) EXPECT_DOUBLE_EQ(RoundHalfEven(c.value), c.rounded) << c.value;
}

// Converting a double that is out of range to an integer is undefined in C++, so these values have
// to be caught before the conversion. 2147483646.5 rounds to the even 2147483646 and fits;
// 2147483647.5 would become 2147483648, one too many, and is held at the end. NaN has no nearest
// end and gives 0.
TEST(RoundToInt, SaturatesAtTheFieldsEnds) {
  EXPECT_EQ(RoundToInt32(2147483646.5), 2147483646);
  EXPECT_EQ(RoundToInt32(2147483647.5), kMax32);
  EXPECT_EQ(RoundToInt32(-2147483648.5), kMin32);
  EXPECT_EQ(RoundToInt32(1e300), kMax32);
  EXPECT_EQ(RoundToInt32(std::nan("")), 0);
  EXPECT_EQ(RoundToInt16(32766.5), 32766);
  EXPECT_EQ(RoundToInt16(32767.5), 32767);
  EXPECT_EQ(RoundToInt16(40000), 32767);
  EXPECT_EQ(RoundToInt16(-32768.5), -32768);
  EXPECT_EQ(RoundToInt16(-1e9), -32768);
  EXPECT_EQ(RoundToInt16(-kInf), -32768);
  EXPECT_EQ(RoundToInt16(std::nan("")), 0);
}

// The blank stands where a minus sign would, so 250 becomes " 250" while -40 gains nothing;
// IntText leaves the blank out.
TEST(NumberTextForms, SignedTextHasABlankForZeroAndAbove) {
  const struct {
    int64_t value;
    std::string signedText, intText;
  } cases[] = {
      {0, " 0", "0"},
      {250, " 250", "250"},
      {-40, "-40", "-40"},
      {kMax32, " 2147483647", "2147483647"},
      {kMin32, "-2147483648", "-2147483648"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SignedText(c.value), c.signedText);
    EXPECT_EQ(IntText(c.value), c.intText);
  }
}

}  // namespace
