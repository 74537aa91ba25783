// quillby: the sysop's utility. Without a command, a menu on the console
// installs the casino into the host game, removes it again, and edits
// config.dat and the game options; the commands (sysop/commands.h) do the
// same for scripts and packages and show the running casino.
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/program_info.h"
#include "sysop/commands.h"
#include "sysop/editors.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/odds.h"
#include "sysop/utility.h"

namespace {

const char kUsage[] =
    "Usage: quillby\n"
    "       quillby install HOSTDIR [--sysop NAME] [--bbs NAME]\n"
    "       quillby upgrade HOSTDIR\n"
    "       quillby remove HOSTDIR [--purge]\n"
    "       quillby check HOSTDIR [--user NAME]\n"
    "       quillby who HOSTDIR\n"
    "       quillby report HOSTDIR [--days N]\n"
    "       quillby bulletin HOSTDIR FILE\n"
    "       quillby odds [FILE]\n"
    "The Ember Wyvern Casino sysop utility. Without a command: a menu on this\n"
    "console to install the casino into the host game, remove it, and edit\n"
    "config.dat and the game options (ewcasino.cfg) of the working directory.\n"
    "Installation takes each file from the working directory, else from this\n"
    "program's directory, else from ../share/ewcasino/package beside it.\n"
    "\n"
    "The commands print one line per action and their problems on standard\n"
    "error, and exit 0 or 1; HOSTDIR is the Wyrmhold directory:\n"
    "  install   install the casino, or install it again keeping config.dat,\n"
    "            ewcasino.cfg and the players (the names as installed, else\n"
    "            the package's, unless given)\n"
    "  upgrade   replace the programs, zendel and the art only\n"
    "  remove    take the casino out of 3rdparty.dat; --purge also deletes\n"
    "            the casino directory, ewcasino.bat and zendel (refused while\n"
    "            a visit is open)\n"
    "  check     every problem a caller or the sysop would meet, each with its\n"
    "            remedy; exit 0 only when a caller can play (--user: the\n"
    "            BBS's user must reach the files)\n"
    "  who       the characters in the casino now\n"
    "  report    the visit log per day (last N days, 7 by default), and the\n"
    "            biggest wins and losses\n"
    "  bulletin  the high rollers and the day's biggest wins as code page 437\n"
    "            ANSI in FILE, and as plain ASCII beside it with .asc\n"
    "  odds      the exact return of the Draw Poker pay table in FILE\n"
    "            (ewcasino.cfg by default)\n";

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
  if (argc >= 2 && IsSysopCommand(argv[1]))
    return RunSysopCommand(std::vector<std::string>(argv + 1, argv + argc), ProgramDir());
  if (argc >= 2) {
    std::fprintf(stderr, "quillby: there is no command %s: see quillby --help\n", argv[1]);
    return 1;
  }
  Utility utility;
  utility.programDir = ProgramDir();
  int exitCode = 0;
  try {
    try {
      try {
        MainMenu(utility);
      } catch (const FileError& error) {
        throw Failure{ConditionOf(error.errnum()), FailureLine(error)};
      }
    } catch (const Failure& failure) {
      // The message, then what failed, why and what to do, also on stderr.
      Console& console = utility.console;
      if (!console.AtLineStart()) console.WriteLine("");
      if (failure.condition) console.WriteLine(ConditionMessage(*failure.condition));
      console.WriteLine(failure.detail);
      utility.details.push_back(failure.detail);
      exitCode = 1;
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
