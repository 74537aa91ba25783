// CASINO.PLY: the casino's own player file, one 61-byte record per host player.
// Record n (counted from 1) belongs to host player n - 1.
#pragma once

#include <cstdint>
#include <string>

#include "platform/record_file.h"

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
  int16_t carriedHostValue = 0;
  int16_t level = 0;
  int16_t brokeBank = 0;
  int16_t hostDay = 0;
  int16_t freeWord = 0;
  int16_t bbsMinutesLeft = 0;

  bool operator==(const CasinoPlayer&) const = default;
};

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
