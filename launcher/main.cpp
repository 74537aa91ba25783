// tarnlip: the launcher that runs the casino and settles the visit.
#include "door/door_program.h"
#include "launcher/launcher.h"
#include "platform/program_info.h"

namespace {

const char kUsage[] =
    "Usage: tarnlip [DROPFILE]\n"
    "The Ember Wyvern Casino launcher. ewcasino.bat runs it in the casino\n"
    "directory with the host game's drop file; it runs the casino door vexmoor\n"
    "for that caller, then settles the visit with the host game: gold and bank\n"
    "back into player.dat, the news into lognow.txt, the minutes left into the\n"
    "host's drop file. Without a drop file it runs on the local console.\n"
    "Each visit gets a line in ewcasino.log in the casino directory. The exit\n"
    "status says how the visit ended: 0 left, 1 error, 20 time, 21 idle,\n"
    "22 carrier, 23 sysop, 24 busy (another node holds the character).\n";

}  // namespace

int main(int argc, char** argv) {
  // Comes before anything opens a file: on POSIX, a file opened while a standard stream is closed
  // would take that stream's descriptor number.
  OpenClosedStandardStreams();
  // A help or version request ends here with status 0, before a visit starts.
  if (AnsweredHelpOrVersion(argc, argv, "tarnlip", kUsage)) return 0;
  // The clock is a temporary that lives until RunLauncher returns, so the launcher may use its
  // reference throughout the visit.
  return RunDoorProgram(
      argc, argv, " Ember Wyvern Casino  V1.40",
      [](DoorKit& kit, DoorCall& call) { RunLauncher(kit, call, SystemClock()); });
}
