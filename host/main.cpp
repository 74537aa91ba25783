// wyrmhold: the stand-in host game.
//
//   wyrmhold --setup DIR
//       creates a demo host game in DIR.
//   wyrmhold HOSTDIR NODE PLAYER [--local | --port N] [--minutes M] [--caller FIRST LAST]
//       plays one caller's session on node NODE as the character of record
//       PLAYER of player.dat; port 0 (--local, the default) is the local
//       console, any other port the caller's line on the standard streams.
#include <limits.h>
#include <stdlib.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/host_game.h"
#include "platform/file_error.h"
#include "platform/program_info.h"

namespace {

const char kUsage[] =
    "Usage: wyrmhold --setup DIR\n"
    "       wyrmhold HOSTDIR NODE PLAYER [--local | --port N] [--minutes M]"
    " [--caller FIRST LAST]\n"
    "The stand-in host game, to try the casino with: --setup makes a demo game\n"
    "in DIR; the second form plays one caller's session on node NODE as the\n"
    "character of record PLAYER of player.dat, on this console (--local, the\n"
    "default) or on the standard streams as a caller's line (--port N).\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

bool WholeNumber(const std::string& text, int& value) {
  if (text.empty() || text.find_first_not_of("0123456789") != std::string::npos || text.size() > 5)
    return false;
  value = std::stoi(text);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (AnsweredHelpOrVersion(argc, argv, "wyrmhold", kUsage)) return 0;
  try {
    if (argc == 3 && std::string(argv[1]) == "--setup") {
      SetUpHostGame(argv[2]);
      return 0;
    }
    if (argc < 4) return Usage();
    HostGame game;
    char real[PATH_MAX];
    if (realpath(argv[1], real) == nullptr) throw FileError("open", argv[1], errno);
    game.hostDir = real;
    if (!WholeNumber(argv[2], game.nodeNumber) || !WholeNumber(argv[3], game.playerNumber))
      return Usage();
    for (int i = 4; i < argc; ++i) {
      std::string option = argv[i];
      if (option == "--local") {
        game.comPort = 0;
      } else if (option == "--port" && i + 1 < argc) {
        if (!WholeNumber(argv[++i], game.comPort)) return Usage();
      } else if (option == "--minutes" && i + 1 < argc) {
        if (!WholeNumber(argv[++i], game.minutesLeft)) return Usage();
      } else if (option == "--caller" && i + 2 < argc) {
        game.callerFirstName = argv[++i];
        game.callerLastName = argv[++i];
      } else {
        return Usage();
      }
    }
    if (chdir(game.hostDir.c_str()) != 0) throw FileError("change directory", game.hostDir, errno);
    return PlayHostGame(game);
  } catch (const FileError& error) {
    std::fprintf(stderr, "wyrmhold: %s\n", error.what());
    return 1;
  }
}
