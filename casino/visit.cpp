#include "casino/visit.h"

#include <sys/random.h>

#include <utility>

CasinoVisit::CasinoVisit(DoorKit& kit, Clock& clock, DoorCall call, uint64_t seed)
    : kit(kit), clock(clock), call(std::move(call)), random(seed) {}

uint64_t StartUpSeed(const Clock& clock) {
  const uint64_t secondsOfDay = static_cast<uint64_t>(SecondsSinceMidnight(clock.TimeOfDay()));
  // The kernel's random source, read directly: std::random_device probes the
  // processor first, which costs a virtual machine tens of microseconds.
  uint64_t noise = 0;
  if (getrandom(&noise, sizeof noise, 0) != static_cast<ssize_t>(sizeof noise)) {
    std::random_device source;  // a kernel without getrandom
    noise = (static_cast<uint64_t>(source()) << 32) | source();
  }
  return (secondsOfDay * 0x9E3779B97F4A7C15ull) ^ noise;
}

int RandomWhole(std::mt19937_64& random, int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random);
}

int RandomWhole(CasinoVisit& visit, int low, int high) {
  return RandomWhole(visit.random, low, high);
}

void SavePlayer(CasinoVisit& visit) {
  visit.playerFile->Write(visit.player.recordNumber, visit.player);
}
