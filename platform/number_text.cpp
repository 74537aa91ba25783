/*
 * Turns text into numbers and numbers into text or integer fields. TextValue hands "&H" and "&O"
 * texts to RadixValue; for the rest it rebuilds a clean decimal string and lets from_chars convert
 * that. The integer roundings share RoundToField, which relies on RoundHalfEven and then clamps.
 */
#include "platform/number_text.h"

#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>

namespace {

bool IsSkipped(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The text with every blank, tab, CR and LF taken out.
std::string WithoutBlanks(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text)
    if (!IsSkipped(c)) out += c;
  return out;
}

double RadixValue(std::string_view digits, int radix) {
  double value = 0;
  for (char c : digits) {
    int d;
    if (c >= '0' && c <= '9') {
      d = c - '0';
    } else if (std::isalpha(static_cast<unsigned char>(c))) {
      d = std::toupper(static_cast<unsigned char>(c)) - 'A' + 10;
    } else {
      break;
    }
    // A digit the radix lacks ends the number, keeping what came before: "&O18" gives 1.
    if (d >= radix) break;
    value = value * radix + d;
  }
  return value;
}

}  // namespace

double TextValue(std::string_view text) {
  size_t start = 0;
  while (start < text.size() && IsSkipped(text[start])) ++start;
  // A lone "&" fails this test, falls through to the decimal path and gives 0.
  if (start + 1 < text.size() && text[start] == '&') {
    char kind = static_cast<char>(std::toupper(static_cast<unsigned char>(text[start + 1])));
    if (kind == 'H') return RadixValue(text.substr(start + 2), 16);
    if (kind == 'O') return RadixValue(text.substr(start + 2), 8);
  }

  // Collect the longest prefix of the blank-free text that forms a decimal
  // number, with D accepted as the exponent letter, then convert it.
  const std::string s = WithoutBlanks(text.substr(start));
  std::string number;
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) number += s[i++];
  // Counts digits on both sides of the point, so ".5" and "5." are numbers while "-" or "." alone
  // gives 0.
  size_t digits = 0;
  while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i]))) number += s[i++], ++digits;
  if (i < s.size() && s[i] == '.') {
    number += s[i++];
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])))
      number += s[i++], ++digits;
  }
  if (digits == 0) return 0;
  if (i < s.size() && (s[i] == 'E' || s[i] == 'e' || s[i] == 'D' || s[i] == 'd')) {
    size_t j = i + 1;
    // The letter is always rewritten as "e", the only one of the accepted letters besides "E" that
    // from_chars knows: "1D3" becomes "1e3".
    std::string exponent = "e";
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exponent += s[j++];
    size_t expDigits = 0;
    while (j < s.size() && std::isdigit(static_cast<unsigned char>(s[j])))
      exponent += s[j++], ++expDigits;
    // An exponent letter without digits is dropped, so "12E+" reads as 12.
    if (expDigits > 0) number += exponent;
  }
  // from_chars reads the C format whatever the locale; an exponent beyond a
  // double's range is reported as out of range and becomes +/-HUGE_VAL.
  const char* first = number.data();
  // from_chars accepts a leading minus but not a plus.
  if (*first == '+') ++first;
  double value = 0;
  auto [end, error] = std::from_chars(first, number.data() + number.size(), value);
  (void)end;
  if (error == std::errc::result_out_of_range) {
    bool tiny = number.find("e-") != std::string::npos;
    if (tiny) return 0.0;
    return number[0] == '-' ? -HUGE_VAL : HUGE_VAL;
  }
  return value == 0 ? 0.0 : value;  // never a negative zero
}

// Leading zeros are accepted, so "007" gives 7 when `highest` is 100.
std::optional<int64_t> DigitsValue(std::string_view text, int64_t highest) {
  if (text.empty()) return std::nullopt;
  int64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    const int digit = c - '0';
    if (value > (highest - digit) / 10) return std::nullopt;
    value = value * 10 + digit;
  }
  return value;
}

double RoundHalfEven(double value) {
  // Infinities and NaN go back unchanged, as the difference from the floor below would be
  // meaningless for them.
  if (!std::isfinite(value)) return value;
  double floor = std::floor(value);
  double diff = value - floor;
  if (diff > 0.5) return floor + 1;
  if (diff < 0.5) return floor;
  // Only an exact half gets here. For -2.5 the floor is -3, which is odd, so the result is -2.
  return std::fmod(floor, 2.0) == 0 ? floor : floor + 1;
}

namespace {

template <typename T>
T RoundToField(double value) {
  // NaN compares false with both limits below and would reach the cast, which is undefined for it.
  if (std::isnan(value)) return 0;
  double r = RoundHalfEven(value);
  // The limits are tested before the cast because converting an out-of-range double is undefined;
  // 40000 becomes 32767 in a 16-bit field.
  if (r >= static_cast<double>(std::numeric_limits<T>::max())) return std::numeric_limits<T>::max();
  if (r <= static_cast<double>(std::numeric_limits<T>::min())) return std::numeric_limits<T>::min();
  return static_cast<T>(r);
}

}  // namespace

int32_t RoundToInt32(double value) {
  return RoundToField<int32_t>(value);
}

int16_t RoundToInt16(double value) {
  return RoundToField<int16_t>(value);
}

std::string IntText(int64_t value) {
  return std::to_string(value);
}

std::string SignedText(int64_t value) {
  return value < 0 ? IntText(value) : " " + IntText(value);
}
