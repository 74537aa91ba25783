// The binary records from any bytes: CASINO.PLY and ewcasino.cfg records
// decode and encode back to the very bytes they came from, a host record
// keeps every byte but the fields written, and a CASINO.PLY of any length
// reads record by record as its bytes, zeros past the end.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "fuzz/support.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "shared/host_player.h"

namespace {

namespace C = casino_player_layout;
namespace G = game_options_layout;
namespace H = host_player_layout;

Bytes Slice(const uint8_t* data, size_t size, size_t at, size_t length) {
  Bytes bytes(length, 0);
  if (at < size) std::memcpy(bytes.data(), data + at, std::min(length, size - at));
  return bytes;
}

void CheckRecordsRoundTrip(const uint8_t* data, size_t size) {
  Bytes player = Slice(data, size, 0, C::kSize);
  FUZZ_CHECK(EncodeCasinoPlayer(DecodeCasinoPlayer(player)) == player);
  FUZZ_CHECK(DecodeCasinoPlayer(player).playerName.size() == C::kPlayerNameLength);

  Bytes options = Slice(data, size, 0, G::kSize);
  FUZZ_CHECK(EncodeGameOptions(DecodeGameOptions(options)) == options);
}

// Each setter changes its own field's bytes and no other byte.
void CheckHostRecordSetters(const uint8_t* data, size_t size) {
  Bytes bytes = Slice(data, size, 0, H::kSize);
  HostPlayerRecord host(bytes);
  FUZZ_CHECK(host.bytes() == bytes);
  FUZZ_CHECK(host.hostName().size() <= std::min<size_t>(bytes[0], H::kSize - 1));

  int32_t gold = 0, bank = 0;
  int16_t kept = 0;
  Bytes values = Slice(data, size, H::kSize, 10);
  std::memcpy(&gold, values.data(), 4);
  std::memcpy(&bank, values.data() + 4, 4);
  std::memcpy(&kept, values.data() + 8, 2);
  host.setGoldInHand(gold);
  host.setGoldInBank(bank);
  host.setPassThrough(kept);
  FUZZ_CHECK(host.goldInHand() == gold && host.goldInBank() == bank && host.passThrough() == kept);
  constexpr size_t kGoldAt = FieldOf(kHostPlayerFields, &HostPlayerFields::goldInHand).offset;
  constexpr size_t kKeptAt = FieldOf(kHostPlayerFields, &HostPlayerFields::passThrough).offset;
  for (size_t i = 0; i < H::kSize; ++i) {
    bool written = (i >= kGoldAt && i < kGoldAt + 8) || (i >= kKeptAt && i < kKeptAt + 2);
    if (!written) FUZZ_CHECK(host.bytes()[i] == bytes[i]);
  }
}

void CheckPlayerFileReads(const uint8_t* data, size_t size) {
  WriteScratchFile("casino.ply", InputText(data, size));
  {
    CasinoPlayerFile file(ScratchPath("CASINO.PLY"));
    const size_t records = size / C::kSize + 2;
    for (size_t n = 1; n <= records; ++n) {
      CasinoPlayer expected = DecodeCasinoPlayer(Slice(data, size, (n - 1) * C::kSize, C::kSize));
      FUZZ_CHECK(file.Read(static_cast<int64_t>(n)) == expected);
    }
  }
  FUZZ_CHECK(NoScratchFileOpen());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CheckRecordsRoundTrip(data, size);
  CheckHostRecordSetters(data, size);
  CheckPlayerFileReads(data, size);
  return 0;
}
