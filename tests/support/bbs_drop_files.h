// The drop files a BBS writes for a native door, as lines, for the tests and
// benches that start the host in door mode or read the files themselves.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// DOOR32.SYS: comm type (0 local, 1 serial or standard streams, 2 telnet),
// the socket handle, the real name, the alias, the node, the minutes left and
// the emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 MaxGfx).
std::vector<std::string> Door32Sys(const std::string& commType, const std::string& handle,
                                   const std::string& realName, const std::string& alias,
                                   const std::string& node, const std::string& minutes = "45",
                                   const std::string& emulation = "1");

// DOOR.SYS as current boards write it (52 lines), or its short form of
// `lines` lines: line 1 the port, 4 the node, 10 the real name, 19 the
// minutes left, 20 the graphics (GR or NG), 36 the alias.
std::vector<std::string> DoorSys(const std::string& port, const std::string& node,
                                 const std::string& realName, const std::string& minutes,
                                 const std::string& graphics, const std::string& alias,
                                 size_t lines = 52);

// CHAIN.TXT, 32 lines: the lines named here, "0" on every other one. It has
// no node; line 32 is the board's network system number.
struct ChainTxtLines {
  std::string userNumber = "0";  // line 1
  std::string alias = "0";       // 2
  std::string realName = "0";    // 3
  std::string graphics = "0";    // 14: 0 plain, 1 ANSI, 2 AVATAR
  std::string seconds = "0";     // 16: the time left
  std::string speed = "0";       // 20
  std::string port = "0";        // 21
  std::string system = "0";      // 32
};
std::vector<std::string> ChainTxt(const ChainTxtLines& lines);
