// zendel: run by the batch file once the caller is back in the host game
// directory. It leaves the caller's terminal in its normal attributes, so
// the host game's screen does not inherit the casino's last colours.
//
// It always ends with status 0: the batch file's status says how the door
// before it ended, and a caller who has already gone (a closed line, a
// hang-up signal) must not turn that into a failure of this tidy-up.
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

#include "platform/program_info.h"

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  if (AnsweredHelpOrVersion(argc, argv, "zendel",
                            "Usage: zendel\n"
                            "Resets the terminal's screen attributes. ewcasino.bat runs it on the\n"
                            "way back into the host game, after the casino.\n"))
    return 0;
  signal(SIGPIPE, SIG_IGN);
  signal(SIGHUP, SIG_IGN);
  // A plain caller's line has no attributes to reset, and an escape
  // sequence would reach the caller as text.
  const char* plain = std::getenv(kPlainLineVariable);
  if (plain != nullptr && std::string_view(plain) == "1") return 0;
  static const char kResetAttributes[] = "\x1b[0m";
  ssize_t ignored = write(STDOUT_FILENO, kResetAttributes, sizeof kResetAttributes - 1);
  (void)ignored;
  return 0;
}
