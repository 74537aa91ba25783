// pelvan: the player-record bridge.
//   pelvan Read|Write <record number> <exchange file> <host player file>
#include <unistd.h>

#include <string>
#include <vector>

#include "bridge/bridge.h"
#include "platform/program_info.h"

namespace {

const char kUsage[] =
    "Usage: pelvan Read|Write RECORD EXCHANGEFILE PLAYERFILE\n"
    "The Ember Wyvern Casino's player-record bridge. Read copies the gold, bank,\n"
    "level and day marker of record RECORD (counting from 0) of the host game's\n"
    "PLAYERFILE into the text file EXCHANGEFILE; Write puts gold, bank and the\n"
    "kept host value from EXCHANGEFILE back into that record. vexmoor and\n"
    "tarnlip run it.\n";

}  // namespace

int main(int argc, char** argv) {
  // This has to precede the opening of any file: a file opened while descriptor 1 or 2 is closed
  // could take that number and receive the bridge's messages.
  OpenClosedStandardStreams();
  if (AnsweredHelpOrVersion(argc, argv, "pelvan", kUsage)) return 0;
  // The program name is left out, so the command lands at index 0, where MakeBridge looks for it.
  std::vector<std::string> args(argv + 1, argv + argc);
  Bridge bridge = MakeBridge(args, STDOUT_FILENO, STDERR_FILENO, SystemClock());
  return RunBridge(bridge);
}
