// The sysop utility's state for the whole run.
#pragma once

#include <string>

#include "shared/casino_config.h"
#include "sysop/console.h"

struct Utility {
  Console console;
  CasinoConfig config;     // the texts of config.dat while a screen is open
  std::string key;         // the key last pressed
  std::string programDir;  // where this program's own file lies; empty once it has left
                           // the directory it was started in
};

// Reads the seven lines of config.dat at `path` into the utility's texts;
// a file that cannot be read ends the utility through the error trap.
void ReadConfig(Utility& utility, const std::string& path);
