#include "shared/colour_codes.h"

#include <array>

namespace {

struct ColourCode {
  char code;  // the character after the backtick
  const char* ansi;
};

constexpr char kCodeMark = '`';
constexpr const char* kNormalGreen = "\x1b[0;32m";

// Tried in this order.
constexpr std::array<ColourCode, 18> kColourCodes{{
    {'1', "\x1b[0;34m"},
    {'2', "\x1b[0;32m"},
    {'3', "\x1b[0;36m"},
    {'4', "\x1b[0;31m"},
    {'5', "\x1b[0;35m"},
    {'6', "\x1b[0;33m"},
    {'7', "\x1b[0;37m"},
    {'8', "\x1b[1;30m"},
    {'9', "\x1b[1;34m"},
    {'0', "\x1b[1;32m"},
    {'!', "\x1b[1;36m"},
    {'@', "\x1b[1;31m"},
    {'#', "\x1b[1;35m"},
    {'$', "\x1b[1;33m"},
    {'%', "\x1b[1;37m"},
    {'^', "\x1b[0;32m"},
    {'&', "\x1b[0;32m"},
    {'*', "\x1b[0;32m"},
}};

}  // namespace

std::string ConvertLeadingColourCode(std::string_view name) {
  std::string result(name);
  // A converted name starts with ESC, so at most one entry can ever match.
  for (const ColourCode& entry : kColourCodes) {
    if (result.size() >= 2 && result[0] == kCodeMark && result[1] == entry.code) {
      result = std::string(entry.ansi) + result.substr(2) + kNormalGreen;
    }
  }
  return result;
}
