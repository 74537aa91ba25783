// Installing the casino into the host game's directory, and removing its
// entry from the host's list of add-on modules again.
#pragma once

#include "sysop/utility.h"

// The installation form; installing ends the utility, Cancel returns.
void Installation(Utility& utility);
void Removal(Utility& utility);
