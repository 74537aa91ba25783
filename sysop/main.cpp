// quillby: the sysop's utility. It installs the casino into the host game,
// removes it again, and edits config.dat and the game options.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/program_info.h"
#include "sysop/editors.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/odds.h"
#include "sysop/utility.h"

namespace {

const char kUsage[] =
    "Usage: quillby\n"
    "       quillby odds [FILE]\n"
    "The Ember Wyvern Casino sysop utility: a menu on this console to install the\n"
    "casino into the host game, remove it, and edit config.dat and the game\n"
    "options (ewcasino.cfg) of the working directory. Installation takes each\n"
    "file from the working directory, else from this program's directory, else\n"
    "from ../share/ewcasino/package beside it. quillby odds prints the exact\n"
    "return of the Draw Poker pay table in FILE (ewcasino.cfg by default).\n";

// The directory of this program's own file, where installation also looks
// for the package files.
std::string ProgramDir() {
  char buffer[PATH_MAX];
  ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
  if (n <= 0) return {};
  std::string path(buffer, static_cast<size_t>(n));
  size_t cut = path.rfind('/');
  return cut == 0 ? "/" : path.substr(0, cut);
}

void MainMenu(Utility& utility) {
  Console& console = utility.console;
  for (;;) {
    UtilityHeader(console, " - Sysop Utility V2.0   Main Menu");
    MenuLine(console, "I", "nstall EW Casino");
    MenuLine(console, "U", "n-Install Casino");
    MenuLine(console, "M", "odify Config file");
    MenuLine(console, "S", "elect Game Options");
    MenuLine(console, "Q", "uit to Dos");
    console.WriteLine("");
    console.Write("Your Command ;");
    utility.key = WaitKey(console);
    // One branch per key: the screens below leave their own last key behind.
    if (IsKey(utility.key, 'I')) {
      Installation(utility);
    } else if (IsKey(utility.key, 'U')) {
      Removal(utility);
    } else if (IsKey(utility.key, 'M')) {
      ConfigurationEditor(utility);
    } else if (IsKey(utility.key, 'S')) {
      GameOptionEditor(utility);
    } else if (IsKey(utility.key, 'Q')) {
      return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  if (AnsweredHelpOrVersion(argc, argv, "quillby", kUsage)) return 0;
  // quillby odds needs no terminal and no config.dat.
  if (argc >= 2 && std::string(argv[1]) == "odds") {
    std::string out, err;
    const int status = OddsCommand(std::vector<std::string>(argv + 2, argv + argc), out, err);
    std::fputs(out.c_str(), stdout);
    std::fputs(err.c_str(), stderr);
    return status;
  }
  Utility utility;
  utility.programDir = ProgramDir();
  int exitCode = 0;
  try {
    try {
      MainMenu(utility);
    } catch (const FileError& error) {
      utility.details.push_back(error.what());
      EndWithError(utility.console, ConditionOf(error.errnum()));
    } catch (const std::exception&) {
      EndWithError(utility.console, FileCondition::Other);
    }
  } catch (const UtilityEnd& end) {
    exitCode = end.exitCode;
  }
  // The system's own words follow the utility's messages, once the screen
  // is complete, for the sysop who needs to know more.
  utility.console.Flush();
  for (const std::string& detail : utility.details)
    std::fprintf(stderr, "quillby: %s\n", detail.c_str());
  return exitCode;
}
