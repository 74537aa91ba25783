// Numbers read from text and numbers written as text: the one way each is done.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// The numeric value of a text, the way every number is read from a file line
// or from the caller's typing. A decimal number is an optional sign, digits,
// an optional point with more digits and an optional exponent (E or D, an
// optional sign, digits); blanks, tabs, CR and LF are skipped wherever they
// stand in it ("1 000" is 1000). "&H" introduces hexadecimal digits, "&O"
// octal digits, with nothing skipped after the ampersand. Letters count in
// either case. Reading stops at the first character that does not fit; a text
// with nothing readable gives 0. A value too large for a double is +/-HUGE_VAL.
double TextValue(std::string_view text);

// The value of a text that is nothing but decimal digits (no sign, no
// blanks), when it is at most `highest` (0 or more); nothing for any other
// text, an empty one included. For the numbers that name one thing (a
// record, a node, a socket), where a looser reading would name another.
std::optional<int64_t> DigitsValue(std::string_view text, int64_t highest);

// Nearest whole number, halves to the even neighbour (2.5 -> 2, 3.5 -> 4).
double RoundHalfEven(double value);

// The value rounded half-to-even into an integer field. A value beyond the
// field's range gives the nearest end of the range; NaN gives 0.
int32_t RoundToInt32(double value);
int16_t RoundToInt16(double value);

// The signed-number text form: a blank before a value of 0 or more, a "-"
// before a negative one (" 250", "-40").
std::string SignedText(int64_t value);

// The decimal form without blanks ("250", "-40").
std::string IntText(int64_t value);
