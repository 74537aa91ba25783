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

// Form A. The bridge writes every line; the casino reads lines 3, 4, 5, 6
// and 8 and checks line 1 (ReadFormA), passing over lines 2 and 7.
struct ExchangeFormA {
  std::string recordLine;  // the record number the bridge was given, as the line holds it
  std::string hostName;
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  int16_t passThrough = 0;
  int8_t extraByte = 0;
  uint16_t dayMarker = 0;
};

// Form B. The launcher writes every line; the bridge reads lines 3, 4 and 6
// (ParseFormB), passing over lines 1, 2 and 5.
struct ExchangeFormB {
  int16_t recordNumber = 0;  // the casino record number (host record + 1)
  std::string playerName;    // written as exactly 15 characters
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  int16_t passThrough = 0;
};

std::vector<std::string> FormALines(const ExchangeFormA& form);
void WriteFormA(const std::string& path, const ExchangeFormA& form);

// The casino's reading of Form A: the lines it uses through TextValue, each
// rounded to the width of the field that receives it (the day marker to its
// 16-bit pattern). The record line stays in its text form, as the reader
// checks that it names its caller. Throws FileError when the file is missing
// or has fewer than eight lines.
ExchangeFormA ReadFormA(const std::string& path);

std::vector<std::string> FormBLines(const ExchangeFormB& form);
void WriteFormB(const std::string& path, const ExchangeFormB& form);

// A Form B number line: leading blanks, an optional sign, then decimal digits
// to the end of the line, fitting 32 bits. Anything else is no number.
std::optional<int32_t> ParseFormBNumber(const std::string& line);

// The bridge's reading of Form B: lines 3, 4 and 6, the last as the low 16
// bits of its number. Returns an error text naming the first bad line when
// one of them is missing or not a number.
std::optional<ExchangeFormB> ParseFormB(const std::vector<std::string>& lines, std::string* error);
