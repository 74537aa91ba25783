// Host colour codes: the host game colours its texts with a backtick followed
// by one character naming the colour. The casino shows the caller's name with
// a leading code turned into the matching ANSI sequence.
#pragma once

#include <string>
#include <string_view>

// The name with a code at its very start converted to ANSI and the casino's
// normal green appended; a name without such a code comes back unchanged.
// Codes further inside the name are left as they are.
std::string ConvertLeadingColourCode(std::string_view name);
