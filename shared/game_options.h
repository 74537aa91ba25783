// ewcasino.cfg: one 36-byte record of game options (record 1 of the file).
#pragma once

#include <cstdint>
#include <string>

#include "platform/record_file.h"
#include "shared/record_fields.h"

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

inline constexpr FieldTable<GameOptions, 14> kGameOptionsFields = {{
    {0, 2, &GameOptions::spareWord},
    {2, 2, &GameOptions::minWinningPair},
    {4, 6, &GameOptions::pairRankName},  // blank-padded
    {10, 2, &GameOptions::payTwoPair},
    {12, 2, &GameOptions::payThreeOfKind},
    {14, 2, &GameOptions::payFourOfKind},
    {16, 2, &GameOptions::payFullHouse},
    {18, 2, &GameOptions::payStraight},
    {20, 2, &GameOptions::payFlush},
    {22, 2, &GameOptions::payStraightFlush},
    {24, 2, &GameOptions::payRoyalFlush},
    {26, 4, &GameOptions::baseBetLimit},
    {30, 2, &GameOptions::dailyMinutes},
    {32, 4, &GameOptions::baseWinLimit},
}};
static_assert(TableIsSound(kGameOptionsFields) && TableFillsRecord(kGameOptionsFields, 36));

namespace game_options_layout {
constexpr size_t kSize = TableEnd(kGameOptionsFields);
}  // namespace game_options_layout

GameOptions DecodeGameOptions(const Bytes& record);
Bytes EncodeGameOptions(const GameOptions& options);

// Record 1 of an open options file (36 zero bytes when the file is empty).
GameOptions ReadGameOptions(const RecordFile& file);
void WriteGameOptions(RecordFile& file, const GameOptions& options);
