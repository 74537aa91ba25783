/*
 * Maps config lines to struct fields purely by position, so both functions must keep the same
 * order of lines.
 */
#include "shared/casino_config.h"

#include "platform/text_file.h"

CasinoConfig ReadCasinoConfig(const std::string& path) {
  std::vector<std::string> l = ReadTextLines(path, 7);
  return CasinoConfig{l[0], l[1], l[2], l[3], l[4], l[5], l[6]};
}

void WriteCasinoConfig(const std::string& path, const CasinoConfig& c) {
  WriteTextLines(path, {c.sysopName, c.bbsName, "", "", "", c.hostDir, c.casinoDir});
}
