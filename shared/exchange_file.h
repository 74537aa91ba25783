// The exchange file "temp." + node between the host record and the casino.
// Form A (bridge "Read" -> casino) has eight lines of plain decimal numbers;
// Form B (launcher -> bridge "Write") has six lines in signed-number text form.
// A name goes in with its control bytes replaced (LineSafeText), so that it
// stays on its own line and never shifts the numbers after it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

struct ExchangeFormA {
  int16_t recordNumber = 0;  // the number the bridge was given
  std::string hostName;
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  int16_t passThrough = 0;
  int8_t extraByte = 0;
  uint16_t dayMarker = 0;
};

struct ExchangeFormB {
  int16_t recordNumber = 0;  // the casino record number (host record + 1)
  std::string playerName;    // written as exactly 15 characters
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  int16_t carriedHostValue = 0;
};

std::vector<std::string> FormALines(const ExchangeFormA& form);
void WriteFormA(const std::string& path, const ExchangeFormA& form);

// The casino's reading of Form A: the eight lines through TextValue, each
// rounded to the width of the field that receives it. The record line and
// the day marker stay in their text form, as the casino checks and compares
// them later. Throws FileError when the file is missing or has fewer than
// eight lines.
struct FormAValues {
  std::string recordLine;  // the record number the bridge was given
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  int16_t carriedHostValue = 0;
  std::string dayMarkerText;
};
FormAValues ReadFormA(const std::string& path);

std::vector<std::string> FormBLines(const ExchangeFormB& form);
void WriteFormB(const std::string& path, const ExchangeFormB& form);

// A Form B number line: leading blanks, an optional sign, then decimal digits
// to the end of the line, fitting 32 bits. Anything else is no number.
std::optional<int32_t> ParseFormBNumber(const std::string& line);

// The bridge's reading of Form B: lines 3, 4 and 6. Returns an error text
// naming the first bad line when one of them is missing or not a number.
struct FormBValues {
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int32_t carriedHostValue = 0;  // the bridge stores its low 16 bits
};
std::optional<FormBValues> ParseFormB(const std::vector<std::string>& lines, std::string* error);
