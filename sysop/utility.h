// The sysop utility's state for the whole run.
#pragma once

#include <string>
#include <vector>

#include "shared/casino_config.h"
#include "sysop/console.h"

struct Utility {
  Console console;
  CasinoConfig config;  // the texts of config.dat while a screen is open
  std::string key;      // the key last pressed
  // The folder the menu's files (config.dat, ewcasino.cfg, the package) are
  // taken from: "" for the working directory the utility was started in,
  // the host directory once a removal has moved the utility there.
  std::string workDir;
  std::string programDir;  // where this program's own file lies; empty once the
                           // utility works elsewhere than where it was started
  // What went wrong in the system's own words, for standard error once the
  // screen is complete.
  std::vector<std::string> details;
};

// Reads the seven lines of config.dat at `path` into the utility's texts;
// a file that cannot be read is a Failure that names it (error_trap.h).
void ReadConfig(Utility& utility, const std::string& path);

// True when a directory path holds a blank or a tab, which the batch file's
// and the programs' command lines, having no quoting, would split it at.
bool HasBlanks(const std::string& path);
// Refuses a Wyrm Path with blanks: says why and waits for a key. True when
// the path was refused.
bool RefusedForBlanks(Utility& utility, const std::string& hostDir);
