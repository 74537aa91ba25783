// What every quillby command shares: its lines of output, its words and
// the host directory it works on.
#pragma once

#include <cstddef>
#include <map>
#include <set>
#include <string>
#include <vector>

// One line on standard output.
void Say(const std::string& line);
// One line on standard error, "quillby: " in front (standard output is
// flushed first, so the two keep their order on a terminal).
void Problem(const std::string& line);

// A command's words: the positional ones in order, and the options with
// their values ("--purge" has none).
struct CommandWords {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Takes args (the command's name first) apart; throws Failure for an option
// the command does not know, one without its value and a wrong number of
// positional words.
CommandWords ParseWords(const std::vector<std::string>& args, size_t positional,
                        const std::set<std::string>& valued, const std::set<std::string>& flags);

// The host directory as an absolute path without a trailing separator (the
// batch file changes into it from anywhere); one with blanks is refused.
std::string HostDirectory(const std::string& given);
// Throws Failure unless the directory is there, or unless a casino is
// installed in the host directory.
void RequireDirectory(const std::string& dir);
void RequireInstalled(const std::string& hostDir);
