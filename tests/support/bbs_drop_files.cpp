#include "tests/support/bbs_drop_files.h"

std::vector<std::string> Door32Sys(const std::string& commType, const std::string& handle,
                                   const std::string& realName, const std::string& alias,
                                   const std::string& node, const std::string& minutes,
                                   const std::string& emulation) {
  return {commType, handle, "38400", "Board 1.0", "7", realName,
          alias,    "50",   minutes, emulation,   node};
}

std::vector<std::string> DoorSys(const std::string& port, const std::string& node,
                                 const std::string& realName, const std::string& minutes,
                                 const std::string& graphics, const std::string& alias,
                                 size_t lines) {
  std::vector<std::string> file = {
      port,     "38400",  "8",   node,   "38400",    "Y",    "Y",        "Y",        "Y",
      realName, "Town",   "555", "555",  "secret",   "50",   "10",       "01/01/99", "2700",
      minutes,  graphics, "25",  "N",    "1",        "1",    "12/31/99", "7",        "X",
      "0",      "0",      "0",   "9999", "01/01/70", "/bbs", "/bbs",     "Sysop",    alias,
      "00:00",  "Y",      "Y",   "Y",    "7",        "0",    "01/01/99", "00:00",    "00:00",
      "99",     "0",      "0",   "0",    "none",     "0",    "0"};
  // A smaller count cuts the tail, so below 36 the alias is lost; a larger one adds empty lines.
  file.resize(lines);
  return file;
}

std::vector<std::string> ChainTxt(const ChainTxtLines& lines) {
  std::vector<std::string> file(32, "0");
  file[0] = lines.userNumber;
  file[1] = lines.alias;
  file[2] = lines.realName;
  file[13] = lines.graphics;
  file[15] = lines.seconds;
  file[19] = lines.speed;
  file[20] = lines.port;
  file[31] = lines.system;
  return file;
}
