// vexmoor with a fixed seed for its one generator, so that the cards of a
// scripted visit are the same on every run: the README's pictures are made
// with it.
#include <cstdint>

#include "casino/session.h"
#include "door/door_program.h"

namespace {

constexpr uint64_t kPictureSeed = 8;

}  // namespace

int main(int argc, char** argv) {
  return RunDoorProgram(argc, argv, " Ember Wyvern Casino  V1.6", [](DoorKit& kit, DoorCall& call) {
    RunCasinoSession(kit, SystemClock(), call, kPictureSeed);
  });
}
