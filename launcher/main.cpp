// tarnlip: the launcher that runs the casino and settles the visit.
#include "door/door_program.h"
#include "launcher/launcher.h"

int main(int argc, char** argv) {
  return RunDoorProgram(
      argc, argv, " Ember Wyvern Casino  V1.40",
      [](DoorKit& kit, DoorCall& call) { RunLauncher(kit, call, SystemClock()); });
}
