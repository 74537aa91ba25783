// The state of one casino visit: everything the start-up, the floor, the
// tables, the bank and the lottery share for the whole run of the door.
#pragma once

#include <cstdint>
#include <memory>
#include <random>
#include <string>

#include "casino/card_shoe.h"
#include "door/door_call.h"
#include "kit/door_kit.h"
#include "platform/clock.h"
#include "platform/record_file.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"

struct CasinoVisit {
  CasinoVisit(DoorKit& kit, Clock& clock, DoorCall call, uint64_t seed);

  DoorKit& kit;
  Clock& clock;
  DoorCall call;
  std::mt19937_64 random;  // the casino's one generator

  int hostPlayerNumber = 0;  // the drop file's first line: the caller's host record
  int nodeNumber = 0;
  CasinoPlayer player;  // the caller's CASINO.PLY record
  GameOptions options;
  int32_t maxBet = 0;       // 0 or less: no limit
  int32_t maxWinnings = 0;  // 0 or less: no cap
  std::string displayName;
  std::string lastChargeTime;  // hh:mm:ss of the last play-time charge

  // The two card tables: the wager of the current hand (kept after leaving a
  // table), the one deck and the two hands.
  int32_t tableWager = 0;
  CardShoe shoe;
  Hand playerHand;
  Hand dealerHand;

  std::unique_ptr<CasinoPlayerFile> playerFile;  // open until the program ends
  std::unique_ptr<RecordFile> optionsFile;       // open until the floor is left
};

// The start-up seed: the time of day (seconds since midnight) mixed with the
// system's random source, so two nodes starting in the same second differ.
uint64_t StartUpSeed(const Clock& clock);

// A uniform whole number from low to high, both included.
int RandomWhole(std::mt19937_64& random, int low, int high);
int RandomWhole(CasinoVisit& visit, int low, int high);

// Writes the in-memory record whole as record `recordNumber`.
void SavePlayer(CasinoVisit& visit);
