/*
 * Turns the game options into a fixed-size record and back, and keeps them as record 0 of a file
 * the caller has opened. Decode and Encode share the offsets in game_options_layout, so a new
 * field needs a line in both.
 */
#include "shared/game_options.h"

#include "shared/bytes.h"
#include "shared/layouts.h"

namespace L = game_options_layout;

GameOptions DecodeGameOptions(const Bytes& r) {
  GameOptions o;
  o.spareWord = GetInt16(r, L::kSpareWord);
  o.minWinningPair = GetInt16(r, L::kMinWinningPair);
  // Comes back at the full field length, with any padding blanks still on it.
  o.pairRankName = GetText(r, L::kPairRankName, L::kPairRankNameLength);
  o.payTwoPair = GetInt16(r, L::kPayTwoPair);
  o.payThreeOfKind = GetInt16(r, L::kPayThreeOfKind);
  o.payFourOfKind = GetInt16(r, L::kPayFourOfKind);
  o.payFullHouse = GetInt16(r, L::kPayFullHouse);
  o.payStraight = GetInt16(r, L::kPayStraight);
  o.payFlush = GetInt16(r, L::kPayFlush);
  o.payStraightFlush = GetInt16(r, L::kPayStraightFlush);
  o.payRoyalFlush = GetInt16(r, L::kPayRoyalFlush);
  o.baseBetLimit = GetInt32(r, L::kBaseBetLimit);
  o.dailyMinutes = GetInt16(r, L::kDailyMinutes);
  o.baseWinLimit = GetInt32(r, L::kBaseWinLimit);
  return o;
}

Bytes EncodeGameOptions(const GameOptions& o) {
  // Zero-filled at full size, so any byte that no field covers is written as 0.
  Bytes r(L::kSize, 0);
  PutInt16(r, L::kSpareWord, o.spareWord);
  PutInt16(r, L::kMinWinningPair, o.minWinningPair);
  PutText(r, L::kPairRankName, L::kPairRankNameLength, o.pairRankName);
  PutInt16(r, L::kPayTwoPair, o.payTwoPair);
  PutInt16(r, L::kPayThreeOfKind, o.payThreeOfKind);
  PutInt16(r, L::kPayFourOfKind, o.payFourOfKind);
  PutInt16(r, L::kPayFullHouse, o.payFullHouse);
  PutInt16(r, L::kPayStraight, o.payStraight);
  PutInt16(r, L::kPayFlush, o.payFlush);
  PutInt16(r, L::kPayStraightFlush, o.payStraightFlush);
  PutInt16(r, L::kPayRoyalFlush, o.payRoyalFlush);
  PutInt32(r, L::kBaseBetLimit, o.baseBetLimit);
  PutInt16(r, L::kDailyMinutes, o.dailyMinutes);
  PutInt32(r, L::kBaseWinLimit, o.baseWinLimit);
  return r;
}

// The file has to be opened with records of L::kSize bytes, since Decode reads at fixed offsets.
GameOptions ReadGameOptions(const RecordFile& file) {
  return DecodeGameOptions(file.Read(0));
}

// The record is replaced whole: an option the caller did not fill in goes out as the struct holds
// it, not as the file had it.
void WriteGameOptions(RecordFile& file, const GameOptions& options) {
  file.Write(0, EncodeGameOptions(options));
}
