// The kit's test door, for the tests that run it as a program.
#pragma once

#include <string>

inline const std::string kTestDoor = EWC_KIT_TEST_DOOR;

// The test door's type-9 drop file (INFO.1): John O'Brien-Smith Jr., alias
// `4Bob, with `minutes` left, on `port` at 38400.
inline std::string TestDoorInfo(const std::string& minutes, const std::string& port) {
  return "1\r\n3\r\nx\r\ny\r\n" + minutes + "\r\n`4Bob\r\njohn\r\no'brien-smith jr.\r\n" + port +
         "\r\n38400\r\n";
}
