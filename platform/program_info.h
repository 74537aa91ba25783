// What every program does first: its standard streams made sure of, then
// --help and --version, before its drop file or any other argument.
#pragma once

#include <string_view>

// True when the first argument is --help or --version. The usage text (then
// the two options' own lines) or the version line "NAME (Ember Wyvern
// Casino) VERSION" has been written to standard output.
bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage);

// Opens /dev/null on each of standard input, output and error that the
// program was started without. A BBS or a wrapper may start a door with one
// closed; the first file the program opens would then take its number, and
// reports or screens meant for the stream would be written into that file.
void OpenClosedStandardStreams();

// Set to "1" in the environment of the programs a host runs for a caller
// whose terminal takes no escape sequence (the BBS said no graphics): a
// program that writes to the line without a drop file of its own (zendel)
// then sends none.
inline constexpr char kPlainLineVariable[] = "EWCASINO_PLAIN";
