// config.dat: seven text lines saying where the host game lives.
#pragma once

#include <string>

struct CasinoConfig {
  std::string sysopName;
  std::string bbsName;
  std::string line3, line4, line5;  // read past; always written empty
  std::string hostDir;
  std::string casinoDir;
};

// Reads all seven lines; fewer than seven is a read error (FileError).
CasinoConfig ReadCasinoConfig(const std::string& path);
// Writes the seven lines with CR LF, lines 3 to 5 empty.
void WriteCasinoConfig(const std::string& path, const CasinoConfig& config);
