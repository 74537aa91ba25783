#include "terminal/pc_colours.h"

namespace {

constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

}  // namespace

char AnsiColourDigit(int pcColour) {
  return kAnsiDigit[pcColour & 7];
}

int PcColourOfAnsi(int ansiColour) {
  return kAnsiDigit[ansiColour & 7] - '0';
}

// The leading 0 clears earlier bold and blink: 0x1E gives "\e[0;1;33;44m".
std::string AttributeSgr(int attribute) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  std::string out = "\x1b[0;";
  if (foreground >= 8) out += "1;";
  if (attribute & 128) out += "5;";
  out += std::string("3") + AnsiColourDigit(foreground) + ";4" + AnsiColourDigit(background) + "m";
  return out;
}

std::string ForegroundSgr(int pcColour) {
  return std::string(pcColour >= 8 ? "\x1b[1;3" : "\x1b[0;3") + AnsiColourDigit(pcColour) + "m";
}
