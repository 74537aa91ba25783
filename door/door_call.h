// The caller and line facts read from the BBS drop file.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

struct DoorCall {
  std::string dropFilePath;   // the command line, leading blanks removed, upper-cased
  int16_t dropFileType = -1;  // 1-9 as recognised, 0 local mode, -1 not recognised
  std::string callerName;
  std::string callerLocation;
  std::string baudText;
  std::string comPort;       // "0" or no leading digits: local mode
  std::string graphicsMode;  // "0"/empty plain, "1" ANSI, "2" and up AVATAR
  std::string minutesLeft;
  std::string gameAlias;
};

// The node number: all the digits at the end of the drop file's path
// (INFO.12 gives 12, INFO.1 gives 1, no trailing digit gives 0).
int NodeNumber(const std::string& dropFilePath);

// The highest host player number: its casino record (number + 1) must fit
// the 16-bit record number.
constexpr int kHighestHostPlayerNumber = 32766;

// The host player number on the drop file's first line, read the one way the
// casino and the launcher both read it: decimal digits with blanks around
// them, 0 to kHighestHostPlayerNumber. Nothing for any other text ("2.0",
// "2e0", "&H2", "-1", "1 x", an empty line), which names no record.
std::optional<int> HostPlayerNumber(std::string_view firstLine);
