// The caller as a BBS names them to a native door in its drop file: DOOR32.SYS
// (either letter case) or any type the intake reads. The host game's door
// mode starts from it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "kit/render.h"

// Where the caller's line is.
enum class CallerLineKind {
  kLocal,    // the sysop on the local console
  kStreams,  // the process's standard input and output (a pty, a pipe)
  kSocket,   // an inherited telnet socket, `socketHandle`
};

struct BbsCaller {
  std::string name;      // the alias, or the real name when there is none
  std::string realName;  // the name the BBS knows the caller by
  TerminalMode graphics = TerminalMode::kAnsi;
  int minutesLeft = 0;
  std::optional<int> node;  // when the drop file names one (1 or more)
  std::string noNode;       // when it names none: why, for the sysop
  CallerLineKind line = CallerLineKind::kStreams;
  int socketHandle = -1;
  std::string baudText;
};

// The 11 lines of DOOR32.SYS: comm type (0 local, 1 serial, 2 telnet), comm
// or socket handle, baud, BBS, user record, real name, alias, security level,
// minutes left, emulation (0 ASCII, 1 ANSI, 2 AVATAR, 3 RIP, 4 the most the
// terminal takes), node (none when it is 0 or no number). Throws FileError (naming `path`) when it
// has fewer lines, or comm type 2 without a handle.
BbsCaller ReadDoor32Sys(const std::vector<std::string>& lines, const std::string& path);

// True when the file's name is DOOR32.SYS in any letter case.
bool IsDoor32SysName(const std::string& path);

// Reads the drop file at `path` (resolved without regard to case): DOOR32.SYS
// by its name, any other type the way the intake recognises and reads it,
// with the node and the alias its type carries beyond the intake's facts
// (DOOR.SYS lines 4 and 36, the digit of DORINFOn.DEF). CHAIN.TXT carries no
// node: its line 32 is WWIV's network system number. A node 0, or a node
// line that does not hold a number of 1 to 99999, is no node.
// The type is told by the file's own name, not by its folder. Throws
// FileError when it is missing, of no known type, or too short for its type.
BbsCaller ReadBbsDropFile(const std::string& path);
