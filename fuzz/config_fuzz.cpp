// config.dat as any editor may leave it: read whole or refused, and what
// the utility writes back from it reads as the same configuration.
#include <cstdint>
#include <string>

#include "fuzz/support.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string bytes(InputText(data, size));
  WriteScratchFile("config.dat", bytes);
  const std::vector<std::string> lines = SplitLines(bytes);

  CasinoConfig config;
  try {
    config = ReadCasinoConfig(ScratchPath("CONFIG.DAT"));
  } catch (const FileError&) {
    FUZZ_CHECK(!LinesReadable(bytes, 7));
    FUZZ_CHECK(NoScratchFileOpen());
    return 0;
  }
  FUZZ_CHECK(NoScratchFileOpen());
  FUZZ_CHECK(LinesReadable(bytes, 7));
  // Each line is taken whole, blanks and all.
  FUZZ_CHECK(config.sysopName == lines[0] && config.bbsName == lines[1] &&
             config.hostDir == lines[5] && config.casinoDir == lines[6]);

  WriteCasinoConfig(ScratchPath("config.dat"), config);
  CasinoConfig again = ReadCasinoConfig(ScratchPath("config.dat"));
  FUZZ_CHECK(again.sysopName == config.sysopName && again.bbsName == config.bbsName &&
             again.hostDir == config.hostDir && again.casinoDir == config.casinoDir);
  FUZZ_CHECK(again.line3.empty() && again.line4.empty() && again.line5.empty());
  FUZZ_CHECK(SplitLines(ReadScratchFile("config.dat")).size() == 7);
  return 0;
}
