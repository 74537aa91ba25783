// vexmoor: the casino door.
#include "casino/session.h"
#include "casino/visit.h"
#include "door/door_program.h"

int main(int argc, char** argv) {
  return RunDoorProgram(argc, argv, " Ember Wyvern Casino  V1.6", [](DoorKit& kit, DoorCall& call) {
    Clock& clock = SystemClock();
    RunCasinoSession(kit, clock, call, StartUpSeed(clock));
  });
}
