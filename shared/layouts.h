// The PCBOARD drop file's fixed record: the offsets its reader needs.
#pragma once

#include <cstddef>

namespace pcboard_layout {  // the PCBOARD drop file's first 127 bytes; positions count from 1
constexpr size_t kSize = 127;
constexpr size_t kGraphics = 12;  // "Y": graphics
constexpr size_t kBaud = 19;      // 5 bytes, blank-padded
constexpr size_t kBaudLength = 5;
constexpr size_t kName = 85;  // 25 bytes, blank-padded
constexpr size_t kNameLength = 25;
constexpr size_t kMinutes = 110;  // one byte, 0-255
constexpr size_t kPort = 126;     // one character
}  // namespace pcboard_layout
