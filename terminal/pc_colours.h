// PC colours (foreground 0-15, background 0-7, or one attribute byte of
// background x 16 + foreground) as ANSI colours.
#pragma once

#include <string>

// The ANSI colour digit of PC colour 0-7 (PC order blue-first, ANSI red-first).
char AnsiColourDigit(int pcColour);
// The PC colour of ANSI colour 0-7 (the same swap, the other way).
int PcColourOfAnsi(int ansiColour);

// "\e[0;" [bright "1;"] [blink "5;"] "3F;4Bm" for an attribute byte.
std::string AttributeSgr(int attribute);

// "\e[1;3Fm" for a bright foreground 8-15, "\e[0;3Fm" for 0-7.
std::string ForegroundSgr(int pcColour);
