// zendel: run by the batch file once the caller is back in the host game
// directory. It leaves the caller's terminal in its normal attributes, so
// the host game's screen does not inherit the casino's last colours.
#include <unistd.h>

#include "platform/program_info.h"

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "zendel",
                            "Usage: zendel\n"
                            "Resets the terminal's screen attributes. ewcasino.bat runs it on the\n"
                            "way back into the host game, after the casino.\n"))
    return 0;
  static const char kResetAttributes[] = "\x1b[0m";
  return write(STDOUT_FILENO, kResetAttributes, sizeof kResetAttributes - 1) < 0 ? 1 : 0;
}
