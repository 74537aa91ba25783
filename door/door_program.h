// The one start of both door programs: intake, kit set-up, the program's
// own body, and every way out.
#pragma once

#include <functional>
#include <string>

#include "door/door_call.h"
#include "kit/door_kit.h"

// Reads the drop file named on the command line, sets the kit up with the
// product banner (its first characters; padded to 79), runs `body` and
// leaves through DoorExit when the body returns. The result is the exit
// status: the session end's code, or 1 after an intake failure or an error,
// which is reported on standard error in one line after the terminal has
// been put back.
int RunDoorProgram(int argc, char** argv, const std::string& productBanner,
                   const std::function<void(DoorKit&, DoorCall&)>& body);
