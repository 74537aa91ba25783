// ewcasino.cfg: one 36-byte record of game options (record 1 of the file).
#pragma once

#include <cstdint>
#include <string>

#include "platform/record_file.h"

struct GameOptions {
  int16_t spareWord = 0;
  int16_t minWinningPair = 0;
  std::string pairRankName = std::string(6, '\0');  // kept byte for byte
  int16_t payTwoPair = 0;
  int16_t payThreeOfKind = 0;
  int16_t payFourOfKind = 0;
  int16_t payFullHouse = 0;
  int16_t payStraight = 0;
  int16_t payFlush = 0;
  int16_t payStraightFlush = 0;
  int16_t payRoyalFlush = 0;
  int32_t baseBetLimit = 0;
  int16_t dailyMinutes = 0;
  int32_t baseWinLimit = 0;

  bool operator==(const GameOptions&) const = default;
};

GameOptions DecodeGameOptions(const Bytes& record);
Bytes EncodeGameOptions(const GameOptions& options);

// Record 1 of an open options file (36 zero bytes when the file is empty).
GameOptions ReadGameOptions(const RecordFile& file);
void WriteGameOptions(RecordFile& file, const GameOptions& options);
