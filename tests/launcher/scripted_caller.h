// A caller who answers what the screen shows: each step waits until the
// expected text has reached the caller's line, then types its keys. Keys
// typed all at once would be taken by the casino's entrance picture, as a
// real caller's would, so the road of a visit is driven step by step.
#pragma once

#include <string>
#include <vector>

#include "tests/support/run_program.h"

struct CallerStep {
  std::string waitFor;  // text that must have arrived (after the previous step's)
  std::string keys;     // then typed
};

// Runs the program in `cwd` with the caller on its standard streams. After
// the last step the caller's line is closed. A step whose text never comes
// ends the run at the timeout with `timedOut` set.
ProgramResult RunWithCaller(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<CallerStep>& steps,
                            int timeoutMs = 15000);
