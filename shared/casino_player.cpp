/*
 * Converts between the player struct and its fixed-size record, and reads or writes one such
 * record by number. Both directions take their offsets from casino_player_layout, so a field has
 * to appear in both Decode and Encode or a read followed by a write would lose it.
 * CasinoPlayerFile keeps no player in memory.
 */
#include "shared/casino_player.h"

#include "shared/bytes.h"
#include "shared/layouts.h"

namespace L = casino_player_layout;

CasinoPlayer DecodeCasinoPlayer(const Bytes& r) {
  CasinoPlayer p;
  // Past the end of the file this gives 15 NUL characters, so the result does not compare equal to
  // a fresh CasinoPlayer, whose name is 15 blanks.
  p.playerName = GetText(r, L::kPlayerName, L::kPlayerNameLength);
  p.entryTotal = GetInt32(r, L::kEntryTotal);
  p.currentTotal = GetInt32(r, L::kCurrentTotal);
  p.goldInHand = GetInt32(r, L::kGoldInHand);
  p.goldInBank = GetInt32(r, L::kGoldInBank);
  p.playMinutesLeft = GetInt16(r, L::kPlayMinutesLeft);
  p.recordNumber = GetInt16(r, L::kRecordNumber);
  p.sessionNet = GetInt32(r, L::kSessionNet);
  p.dayNet = GetInt32(r, L::kDayNet);
  p.lotteryWon = GetInt32(r, L::kLotteryWon);
  p.lotteryPlayed = GetInt16(r, L::kLotteryPlayed);
  p.carriedHostValue = GetInt16(r, L::kCarriedHostValue);
  p.level = GetInt16(r, L::kLevel);
  p.brokeBank = GetInt16(r, L::kBrokeBank);
  p.hostDay = GetInt16(r, L::kHostDay);
  p.freeWord = GetInt16(r, L::kFreeWord);
  p.bbsMinutesLeft = GetInt16(r, L::kBbsMinutesLeft);
  return p;
}

Bytes EncodeCasinoPlayer(const CasinoPlayer& p) {
  // Sized in full first, because the Put calls only overwrite bytes in place.
  Bytes r(L::kSize, 0);
  PutText(r, L::kPlayerName, L::kPlayerNameLength, p.playerName);
  PutInt32(r, L::kEntryTotal, p.entryTotal);
  PutInt32(r, L::kCurrentTotal, p.currentTotal);
  PutInt32(r, L::kGoldInHand, p.goldInHand);
  PutInt32(r, L::kGoldInBank, p.goldInBank);
  PutInt16(r, L::kPlayMinutesLeft, p.playMinutesLeft);
  PutInt16(r, L::kRecordNumber, p.recordNumber);
  PutInt32(r, L::kSessionNet, p.sessionNet);
  PutInt32(r, L::kDayNet, p.dayNet);
  PutInt32(r, L::kLotteryWon, p.lotteryWon);
  PutInt16(r, L::kLotteryPlayed, p.lotteryPlayed);
  PutInt16(r, L::kCarriedHostValue, p.carriedHostValue);
  PutInt16(r, L::kLevel, p.level);
  PutInt16(r, L::kBrokeBank, p.brokeBank);
  PutInt16(r, L::kHostDay, p.hostDay);
  PutInt16(r, L::kFreeWord, p.freeWord);
  PutInt16(r, L::kBbsMinutesLeft, p.bbsMinutesLeft);
  return r;
}

CasinoPlayerFile::CasinoPlayerFile(const std::string& path) : file_(path, L::kSize) {}

CasinoPlayer CasinoPlayerFile::Read(int64_t recordNumber) const {
  // RecordFile counts from 0, so record 1 is at index 0.
  return DecodeCasinoPlayer(file_.Read(recordNumber - 1));
}

// Replaces every field, so changing just one means starting from a Read of the same record.
void CasinoPlayerFile::Write(int64_t recordNumber, const CasinoPlayer& player) {
  file_.Write(recordNumber - 1, EncodeCasinoPlayer(player));
}
