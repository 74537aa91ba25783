// vexmoor: the casino door.
#include "door/door_program.h"

int main(int argc, char** argv) {
  return RunDoorProgram(argc, argv, " Ember Wyvern Casino  V1.6",
                        [](DoorKit& kit, DoorCall&) { kit.DoorExit(); });
}
