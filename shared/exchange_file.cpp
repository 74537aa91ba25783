#include "shared/exchange_file.h"

#include <cctype>
#include <limits>

#include "platform/number_text.h"
#include "platform/text_file.h"
#include "shared/bytes.h"
#include "shared/casino_player.h"

std::vector<std::string> FormALines(const ExchangeFormA& f) {
  return {LineSafeText(f.recordLine), LineSafeText(f.hostName), IntText(f.goldInHand),
          IntText(f.goldInBank),      IntText(f.level),         IntText(f.passThrough),
          IntText(f.extraByte),       IntText(f.dayMarker)};
}

void WriteFormA(const std::string& path, const ExchangeFormA& form) {
  WriteTextLines(path, FormALines(form));
}

ExchangeFormA ReadFormA(const std::string& path) {
  std::vector<std::string> l = ReadTextLines(path, 8);
  ExchangeFormA v;
  v.recordLine = l[0];
  v.goldInHand = RoundToInt32(TextValue(l[2]));
  v.goldInBank = RoundToInt32(TextValue(l[3]));
  v.level = RoundToInt16(TextValue(l[4]));
  v.passThrough = RoundToInt16(TextValue(l[5]));
  // The marker runs 0 to 65535: the 32-bit value's low 16 bits.
  v.dayMarker = static_cast<uint16_t>(RoundToInt32(TextValue(l[7])));
  return v;
}

std::vector<std::string> FormBLines(const ExchangeFormB& f) {
  return {SignedText(f.recordNumber),
          LineSafeText(FitText(f.playerName, casino_player_layout::kPlayerNameLength)),
          SignedText(f.goldInHand),
          SignedText(f.goldInBank),
          SignedText(f.level),
          SignedText(f.passThrough)};
}

void WriteFormB(const std::string& path, const ExchangeFormB& form) {
  WriteTextLines(path, FormBLines(form));
}

std::optional<int32_t> ParseFormBNumber(const std::string& line) {
  size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  // A blank line or a lone sign ends here.
  if (i == line.size()) return std::nullopt;
  int64_t value = 0;
  for (; i < line.size(); ++i) {
    if (!std::isdigit(static_cast<unsigned char>(line[i]))) return std::nullopt;
    value = value * 10 + (line[i] - '0');
    // Tested at each digit so that a long line cannot overflow 64 bits. One above the maximum
    // passes for now, since -2147483648 is valid; the test after the sign is applied refuses
    // +2147483648.
    if (value > int64_t{std::numeric_limits<int32_t>::max()} + 1) return std::nullopt;
  }
  if (negative) value = -value;
  if (value > std::numeric_limits<int32_t>::max() || value < std::numeric_limits<int32_t>::min())
    return std::nullopt;
  return static_cast<int32_t>(value);
}

std::optional<ExchangeFormB> ParseFormB(const std::vector<std::string>& lines, std::string* error) {
  const int wanted[] = {3, 4, 6};
  int32_t values[3] = {};
  for (int k = 0; k < 3; ++k) {
    size_t index = static_cast<size_t>(wanted[k] - 1);
    std::optional<int32_t> n;
    if (index < lines.size()) n = ParseFormBNumber(lines[index]);
    if (!n) {
      if (error != nullptr)
        *error = index < lines.size() ? "line " + IntText(wanted[k]) + " is not a number"
                                      : "line " + IntText(wanted[k]) + " is missing";
      return std::nullopt;
    }
    values[k] = *n;
  }
  ExchangeFormB form;
  form.goldInHand = values[0];
  form.goldInBank = values[1];
  form.passThrough = static_cast<int16_t>(values[2] & 0xFFFF);
  return form;
}
