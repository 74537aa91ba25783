// The exchange file between the host record and the casino, both ways:
// Form A as the casino reads any file it finds; a host record of any bytes
// through the bridge's "Read" and back through the casino's reading; any
// Form B through the bridge's "Write", which changes the record whole or
// not at all; and the launcher's Form B, which the bridge must read back.
#include <fcntl.h>

#include <cstdint>
#include <cstring>
#include <string>

#include "bridge/bridge.h"
#include "fuzz/support.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "shared/exchange_file.h"
#include "shared/host_player.h"

namespace {

namespace H = host_player_layout;

const char kExchange[] = "temp.1";
const char kPlayers[] = "player.dat";

int RunBridgeCommand(const char* command, int record) {
  // The bridge's messages and reports are not what is checked here.
  static const int nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
  ManualClock clock;
  Bridge bridge =
      MakeBridge({command, IntText(record), ScratchPath(kExchange), ScratchPath(kPlayers)}, nowhere,
                 nowhere, clock);
  return RunBridge(bridge);
}

// Any file where Form A should be: read whole or refused as too short.
void ReadAnyFormA(std::string_view bytes) {
  WriteScratchFile(kExchange, bytes);
  bool readable = LinesReadable(bytes, 8);
  try {
    ReadFormA(ScratchPath(kExchange));
    FUZZ_CHECK(readable);
  } catch (const FileError&) {
    FUZZ_CHECK(!readable);
  }
  FUZZ_CHECK(NoScratchFileOpen());
}

// "Read" of one record, then the casino's reading: the numbers arrive as
// the record holds them, whatever its name holds, and the name stays one line.
void HostRecordThroughFormA(const Bytes& record) {
  HostPlayerRecord host(record);
  WriteScratchFile(kPlayers, std::string(record.begin(), record.end()));
  FUZZ_CHECK(RunBridgeCommand("Read", 0) == 0);
  std::vector<std::string> lines = ReadTextLines(ScratchPath(kExchange));
  FUZZ_CHECK(lines.size() == 8);
  FUZZ_CHECK(lines[1] == LineSafeText(host.hostName()));
  FUZZ_CHECK(lines[7] == IntText(host.dayMarker()));
  ExchangeFormA values = ReadFormA(ScratchPath(kExchange));
  FUZZ_CHECK(values.recordLine == "0");
  FUZZ_CHECK(values.goldInHand == host.goldInHand());
  FUZZ_CHECK(values.goldInBank == host.goldInBank());
  FUZZ_CHECK(values.level == host.level());
  FUZZ_CHECK(values.passThrough == host.passThrough());
  FUZZ_CHECK(values.dayMarker == host.dayMarker());
  FUZZ_CHECK(NoScratchFileOpen());
}

// "Write" of any Form B into the first of two records: gold, bank and the
// kept value change when the file has six lines, line 1 names casino record
// 1 and lines 3, 4 and 6 are numbers, and nothing else changes, ever.
void AnyFormBThroughWrite(std::string_view formB, const Bytes& record) {
  std::string before(record.begin(), record.end());
  before += std::string(H::kSize, '\x5a');
  WriteScratchFile(kPlayers, before);
  WriteScratchFile(kExchange, formB);
  int status = RunBridgeCommand("Write", 0);
  std::string after = ReadScratchFile(kPlayers);
  FUZZ_CHECK(after.size() == before.size());
  FUZZ_CHECK(after.compare(H::kSize, H::kSize, before, H::kSize, H::kSize) == 0);

  const std::vector<std::string> lines = SplitLines(std::string(formB));
  std::optional<ExchangeFormB> values = ParseFormB(lines, nullptr);
  if (lines.size() != 6 || ParseFormBNumber(lines[0]) != 1) values.reset();
  if (!values) {
    FUZZ_CHECK(status != 0);
    FUZZ_CHECK(after == before);
    return;
  }
  FUZZ_CHECK(status == 0);
  HostPlayerRecord expected(record);
  expected.setGoldInHand(values->goldInHand);
  expected.setGoldInBank(values->goldInBank);
  expected.setPassThrough(values->passThrough);
  FUZZ_CHECK(std::memcmp(after.data(), expected.bytes().data(), H::kSize) == 0);
  FUZZ_CHECK(NoScratchFileOpen());
}

// The launcher's Form B reads back, in the bridge's reading, as the values
// it was written from, whatever bytes the record's name holds.
void LauncherFormBReadsBack(const uint8_t* data, size_t size) {
  uint8_t fields[16] = {};
  std::memcpy(fields, data, std::min(size, sizeof fields));
  ExchangeFormB form;
  std::memcpy(&form.goldInHand, fields, 4);
  std::memcpy(&form.goldInBank, fields + 4, 4);
  std::memcpy(&form.passThrough, fields + 8, 2);
  std::memcpy(&form.level, fields + 10, 2);
  std::memcpy(&form.recordNumber, fields + 12, 2);
  if (size > sizeof fields) {
    form.playerName.assign(reinterpret_cast<const char*>(data) + sizeof fields,
                           std::min<size_t>(size - sizeof fields, 40));
  }
  WriteFormB(ScratchPath(kExchange), form);
  std::optional<ExchangeFormB> values = ParseFormB(ReadTextLines(ScratchPath(kExchange)), nullptr);
  FUZZ_CHECK(values.has_value());
  FUZZ_CHECK(values->goldInHand == form.goldInHand);
  FUZZ_CHECK(values->goldInBank == form.goldInBank);
  FUZZ_CHECK(static_cast<int16_t>(values->passThrough) == form.passThrough);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = InputText(data, size);
  Bytes record(data, data + std::min(size, H::kSize));
  record.resize(H::kSize, 0);

  ReadAnyFormA(text);
  HostRecordThroughFormA(record);
  AnyFormBThroughWrite(text, record);
  LauncherFormBReadsBack(data, size);
  return 0;
}
