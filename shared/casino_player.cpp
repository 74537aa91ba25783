#include "shared/casino_player.h"

CasinoPlayer DecodeCasinoPlayer(const Bytes& record) {
  return DecodeRecord(kCasinoPlayerFields, record);
}

Bytes EncodeCasinoPlayer(const CasinoPlayer& player) {
  return EncodeRecord(kCasinoPlayerFields, player, casino_player_layout::kSize);
}

CasinoPlayerFile::CasinoPlayerFile(const std::string& path)
    : file_(path, casino_player_layout::kSize) {}

CasinoPlayer CasinoPlayerFile::Read(int64_t recordNumber) const {
  // RecordFile counts from 0, so record 1 is at index 0.
  return DecodeCasinoPlayer(file_.Read(recordNumber - 1));
}

// Replaces every field, so changing just one means starting from a Read of the same record.
void CasinoPlayerFile::Write(int64_t recordNumber, const CasinoPlayer& player) {
  file_.Write(recordNumber - 1, EncodeCasinoPlayer(player));
}
