// wyrmhold: the stand-in host game.
//
//   wyrmhold --setup DIR
//       creates a demo host game in DIR.
//   wyrmhold HOSTDIR --dropfile PATH [--node N]
//       door mode: a BBS runs the host as a native door for the caller its
//       drop file names (DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, ...).
//   wyrmhold HOSTDIR --front-door [--telnet] [--nodes N]
//       the front door: one caller's connection on the standard streams, with
//       the host's own login, on the first free node of 1..N (8 by default).
//   wyrmhold HOSTDIR NODE PLAYER [--local | --port N] [--minutes M] [--caller FIRST LAST]
//       plays one caller's session on node NODE as the character of record
//       PLAYER of player.dat; port 0 (--local, the default) is the local
//       console, any other port the caller's line on the standard streams.
#include <limits.h>
#include <stdlib.h>

#include <cerrno>
#include <cstdio>
#include <string>

#include "host/bbs_door.h"
#include "host/front_door.h"
#include "host/host_game.h"
#include "host/host_log.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/program_info.h"

namespace {

const char kUsage[] =
    "Usage: wyrmhold --setup DIR\n"
    "       wyrmhold HOSTDIR --dropfile PATH [--node N]\n"
    "       wyrmhold HOSTDIR --front-door [--telnet] [--nodes N]\n"
    "       wyrmhold HOSTDIR NODE PLAYER [--local | --port N] [--minutes M]"
    " [--caller FIRST LAST]\n"
    "The stand-in host game: --setup makes a demo game in DIR. The second form\n"
    "is door mode, as a BBS runs it: the caller named by the drop file PATH\n"
    "(DOOR32.SYS, DOOR.SYS, DORINFOn.DEF, CHAIN.TXT, ...) plays their own\n"
    "character of HOSTDIR on node N (else the drop file's, else 1); see\n"
    "man 6 wyrmhold. The third form is the front door: the standard\n"
    "streams are one caller's connection from a super-server or OpenSSH\n"
    "(--telnet: raw telnet); the caller logs in with a name and password of\n"
    "the game's own and plays on the first free node of 1..N (8 by default).\n"
    "The fourth form, to try the casino with, plays one caller's session on\n"
    "node NODE as the character of record PLAYER of player.dat, on this\n"
    "console (--local, the default) or on the standard\n"
    "streams as a caller's line (--port N).\n";

int Usage() {
  std::fputs(kUsage, stderr);
  return 2;
}

// A node, player, port or minutes argument: digits only, five at most.
bool WholeNumber(const std::string& text, int& value) {
  std::optional<int64_t> digits = DigitsValue(text, 99999);
  if (!digits) return false;
  value = static_cast<int>(*digits);
  return true;
}

// Door mode's options after HOSTDIR; false when they are not of its form.
bool ReadDoorOptions(int argc, char** argv, BbsDoorOptions& options) {
  for (int i = 2; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--dropfile" && i + 1 < argc) {
      options.dropFile = argv[++i];
    } else if (option == "--node" && i + 1 < argc) {
      int node = 0;
      if (!WholeNumber(argv[++i], node) || node == 0) return false;
      options.node = node;
    } else {
      return false;
    }
  }
  return !options.dropFile.empty();
}

// The front door's options after HOSTDIR; false when they are not of its form.
bool ReadFrontDoorOptions(int argc, char** argv, FrontDoorOptions& options) {
  if (std::string(argv[2]) != "--front-door") return false;
  for (int i = 3; i < argc; ++i) {
    std::string option = argv[i];
    if (option == "--telnet") {
      options.telnet = true;
    } else if (option == "--nodes" && i + 1 < argc) {
      if (!WholeNumber(argv[++i], options.nodes) || options.nodes < 1) return false;
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  if (AnsweredHelpOrVersion(argc, argv, "wyrmhold", kUsage)) return 0;
  std::string hostDir;  // once known, errors are logged there too
  try {
    if (argc == 3 && std::string(argv[1]) == "--setup") {
      SetUpHostGame(argv[2]);
      return 0;
    }
    const bool frontDoor = argc >= 3 && std::string(argv[2]) == "--front-door";
    if (argc < 4 && !frontDoor) return Usage();
    char real[PATH_MAX];
    if (realpath(argv[1], real) == nullptr) throw FileError("open", argv[1], errno);
    hostDir = real;
    if (frontDoor) {
      FrontDoorOptions options;
      options.hostDir = real;
      if (!ReadFrontDoorOptions(argc, argv, options)) return Usage();
      return RunFrontDoor(options);
    }
    if (std::string(argv[2]).rfind("--", 0) == 0) {
      BbsDoorOptions options;
      options.hostDir = real;
      if (!ReadDoorOptions(argc, argv, options)) return Usage();
      return RunBbsDoor(options);
    }
    HostGame game;
    game.hostDir = real;
    // Node 0 is no node, as in door mode: there is no INFO.0.
    if (!WholeNumber(argv[2], game.nodeNumber) || game.nodeNumber == 0 ||
        !WholeNumber(argv[3], game.playerNumber))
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
    return PlayHostGame(game);
  } catch (const FileError& error) {
    if (hostDir.empty()) {
      std::fprintf(stderr, "wyrmhold: %s\n", error.what());
    } else {
      LogHostError(hostDir, error.what());
    }
    return 1;
  }
}
