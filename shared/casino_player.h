// CASINO.PLY: the casino's own player file, one 61-byte record per host player.
// Record n (counted from 1) belongs to host player n - 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record_file.h"
#include "shared/record_fields.h"

struct CasinoPlayer {
  std::string playerName = std::string(15, ' ');  // always 15 characters
  int32_t entryTotal = 0;
  int32_t currentTotal = 0;
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t playMinutesLeft = 0;
  int16_t recordNumber = 0;
  int32_t sessionNet = 0;
  int32_t dayNet = 0;
  int32_t lotteryWon = 0;
  int16_t lotteryPlayed = 0;
  int16_t passThrough = 0;  // the host record's, carried unchanged
  int16_t level = 0;
  int16_t brokeBank = 0;
  int16_t hostDay = 0;
  int16_t freeWord = 0;
  int16_t bbsMinutesLeft = 0;

  bool operator==(const CasinoPlayer&) const = default;
};

inline constexpr FieldTable<CasinoPlayer, 17> kCasinoPlayerFields = {{
    {0, 15, &CasinoPlayer::playerName},  // blank-padded, never terminated
    {15, 4, &CasinoPlayer::entryTotal},
    {19, 4, &CasinoPlayer::currentTotal},
    {23, 4, &CasinoPlayer::goldInHand},
    {27, 4, &CasinoPlayer::goldInBank},
    {31, 2, &CasinoPlayer::playMinutesLeft},
    {33, 2, &CasinoPlayer::recordNumber},
    {35, 4, &CasinoPlayer::sessionNet},
    {39, 4, &CasinoPlayer::dayNet},
    {43, 4, &CasinoPlayer::lotteryWon},
    {47, 2, &CasinoPlayer::lotteryPlayed},
    {49, 2, &CasinoPlayer::passThrough},
    {51, 2, &CasinoPlayer::level},
    {53, 2, &CasinoPlayer::brokeBank},
    {55, 2, &CasinoPlayer::hostDay},
    {57, 2, &CasinoPlayer::freeWord},
    {59, 2, &CasinoPlayer::bbsMinutesLeft},
}};
static_assert(TableIsSound(kCasinoPlayerFields) && TableFillsRecord(kCasinoPlayerFields, 61));

namespace casino_player_layout {
constexpr size_t kSize = TableEnd(kCasinoPlayerFields);
constexpr size_t kPlayerNameLength = FieldOf(kCasinoPlayerFields, &CasinoPlayer::playerName).width;
}  // namespace casino_player_layout

CasinoPlayer DecodeCasinoPlayer(const Bytes& record);
Bytes EncodeCasinoPlayer(const CasinoPlayer& player);

// CASINO.PLY opened for shared random access (created when missing).
class CasinoPlayerFile {
 public:
  explicit CasinoPlayerFile(const std::string& path);
  // Record `recordNumber` (from 1); all zero past the end of the file.
  CasinoPlayer Read(int64_t recordNumber) const;
  // Writes the record whole as record `recordNumber`, growing the file when needed.
  void Write(int64_t recordNumber, const CasinoPlayer& player);

 private:
  RecordFile file_;
};
