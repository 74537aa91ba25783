// Byte layouts of the binary records: the only place that knows an offset.
// All integers are little-endian two's complement; records have no padding.
#pragma once

#include <cstddef>

namespace casino_player_layout {  // CASINO.PLY, 61 bytes
constexpr size_t kSize = 61;
constexpr size_t kPlayerName = 0;  // 15 bytes, blank-padded
constexpr size_t kPlayerNameLength = 15;
constexpr size_t kEntryTotal = 15;        // int32
constexpr size_t kCurrentTotal = 19;      // int32
constexpr size_t kGoldInHand = 23;        // int32
constexpr size_t kGoldInBank = 27;        // int32
constexpr size_t kPlayMinutesLeft = 31;   // int16
constexpr size_t kRecordNumber = 33;      // int16
constexpr size_t kSessionNet = 35;        // int32
constexpr size_t kDayNet = 39;            // int32
constexpr size_t kLotteryWon = 43;        // int32
constexpr size_t kLotteryPlayed = 47;     // int16
constexpr size_t kCarriedHostValue = 49;  // int16
constexpr size_t kLevel = 51;             // int16
constexpr size_t kBrokeBank = 53;         // int16
constexpr size_t kHostDay = 55;           // int16
constexpr size_t kFreeWord = 57;          // int16
constexpr size_t kBbsMinutesLeft = 59;    // int16
}  // namespace casino_player_layout

namespace game_options_layout {  // ewcasino.cfg, 36 bytes
constexpr size_t kSize = 36;
constexpr size_t kSpareWord = 0;       // int16
constexpr size_t kMinWinningPair = 2;  // int16
constexpr size_t kPairRankName = 4;    // 6 bytes, blank-padded
constexpr size_t kPairRankNameLength = 6;
constexpr size_t kPayTwoPair = 10;        // int16
constexpr size_t kPayThreeOfKind = 12;    // int16
constexpr size_t kPayFourOfKind = 14;     // int16
constexpr size_t kPayFullHouse = 16;      // int16
constexpr size_t kPayStraight = 18;       // int16
constexpr size_t kPayFlush = 20;          // int16
constexpr size_t kPayStraightFlush = 22;  // int16
constexpr size_t kPayRoyalFlush = 24;     // int16
constexpr size_t kBaseBetLimit = 26;      // int32
constexpr size_t kDailyMinutes = 30;      // int16
constexpr size_t kBaseWinLimit = 32;      // int32
}  // namespace game_options_layout

namespace host_player_layout {  // player.dat of the host game, 236 bytes
constexpr size_t kSize = 236;
constexpr size_t kHostName = 0;       // length byte, then the characters
constexpr size_t kGoldInHand = 109;   // int32
constexpr size_t kGoldInBank = 113;   // int32
constexpr size_t kLevel = 127;        // int16
constexpr size_t kDayMarker = 129;    // uint16
constexpr size_t kPassThrough = 156;  // int16
constexpr size_t kExtraByte = 162;    // int8
}  // namespace host_player_layout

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
