// Text helpers of the door session layer: the caller's name as the status
// line shows it, and the words of a drop-file line.
#pragma once

#include <string>
#include <string_view>
#include <vector>

// Lower-cases the text, then upper-cases the first character and every
// character after an apostrophe, blank, hyphen or full stop.
std::string ProperName(std::string_view text);

// Splits at `separator` into at most `count` words, keeping empty pieces.
std::vector<std::string> SplitWords(std::string_view text, int count, char separator);
