// The caller and line facts read from the BBS drop file.
#pragma once

#include <cstdint>
#include <string>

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
