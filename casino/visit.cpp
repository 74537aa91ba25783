#include "casino/visit.h"

#include <utility>

CasinoVisit::CasinoVisit(DoorKit& kit, Clock& clock, DoorCall call, uint64_t seed)
    : kit(kit), clock(clock), call(std::move(call)), random(seed) {}

uint64_t StartUpSeed(const Clock& clock) {
  std::random_device source;
  const uint64_t secondsOfDay = static_cast<uint64_t>(SecondsSinceMidnight(clock.TimeOfDay()));
  const uint64_t noise = (static_cast<uint64_t>(source()) << 32) | source();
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
