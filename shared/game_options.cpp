#include "shared/game_options.h"

GameOptions DecodeGameOptions(const Bytes& record) {
  return DecodeRecord(kGameOptionsFields, record);
}

Bytes EncodeGameOptions(const GameOptions& options) {
  return EncodeRecord(kGameOptionsFields, options, game_options_layout::kSize);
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
