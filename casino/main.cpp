// vexmoor: the casino door.
#include "casino/session.h"
#include "casino/visit.h"
#include "door/door_program.h"
#include "platform/program_info.h"

namespace {

const char kUsage[] =
    "Usage: vexmoor [DROPFILE]\n"
    "The Ember Wyvern Casino door. The launcher tarnlip runs it in the casino\n"
    "directory with the caller's drop file (the host game's INFO.<node>, or\n"
    "DOOR.SYS, DORINFO1.DEF, CHAIN.TXT, PCBOARD.SYS, CALLINFO.BBS, SFDOORS.DAT,\n"
    "DOBBS.BAT); without one it runs on the local console. The exit status says\n"
    "how the visit ended: 0 left, 1 error, 20 time, 21 idle, 22 carrier, 23 sysop.\n";

}  // namespace

// The lambda never returns normally, since RunCasinoSession is noreturn, so the exit status always
// comes from the exception that RunDoorProgram catches.
int main(int argc, char** argv) {
  OpenClosedStandardStreams();
  // A help or version request ends with status 0 here, before any drop file is looked for.
  if (AnsweredHelpOrVersion(argc, argv, "vexmoor", kUsage)) return 0;
  return RunDoorProgram(argc, argv, " Ember Wyvern Casino  V1.6", [](DoorKit& kit, DoorCall& call) {
    Clock& clock = SystemClock();
    // The seed is drawn once per run, after the kit is set up.
    RunCasinoSession(kit, clock, call, StartUpSeed(clock));
  });
}
