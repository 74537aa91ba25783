// --help and --version: the first thing each program looks at, before its
// drop file or any other argument.
#pragma once

#include <string_view>

// True when the first argument is --help or --version. The usage text (then
// the two options' own lines) or the version line "NAME (Ember Wyvern
// Casino) VERSION" has been written to standard output.
bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage);
