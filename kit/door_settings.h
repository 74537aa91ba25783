// The kit's 20 settings and 37 messages by name. The numbers are the set-up
// contract: door/door_setup.cpp fills both tables in this order, and
// DoorSetOption/DoorSetText take these numbers.
#pragma once

#include <array>
#include <cstdint>
#include <string>

enum class DoorSetting : int {
  kHangUpTicks = 1,   // ticks DTR is held low on a hang-up
  kPauseSeconds,      // longest pause after P in a file display
  kIdleSeconds,       // inactivity limit; the warning comes 30 s earlier
  kCarrierLossTicks,  // wait after the carrier-loss text
  kNotFoundTicks,     // wait after "Data file not found."
  kTextRows,          // rows for text; the rows below are the status line
  kWatchCarrier,      // 1: carrier loss ends the session
  kStatusColour,      // status line attribute (background x 16 + foreground)
  kClockRuns,         // 1: the session clock runs
  kUnused10,          // not used by the kit
  kShellRow,          // local row of the DOS shell's prompt
  kSysopExit,         // 1: Alt-R and Alt-X end the door
  kWarningSeconds,    // seconds left at which the time warning comes (0: none)
  kSysopTimeKeys,     // 1: Alt-minus and Alt-equals change the caller's time
  kAfterShellOrChat,  // set to 1 after a DOS shell
  kChatInProgress,    // 1 keeps Alt-C from opening a chat
  kStatusShown,       // 1: the status line is shown
  kSpeedColumn,       // status column of the speed text or "Local Mode"
  kLocalAvatar,       // 1: the local screen reads AVATAR as well as ANSI
  kGiveIdleTime,      // 1: give idle time back to a multitasker
};

enum class DoorMessage : int {
  kChatEntered = 1,
  kChatBanner,
  kChatHello,
  kChat4,
  kChat5,
  kChatEnded,
  kIdleWarning,
  kIdleHangUp,
  kErrorPrefix,
  kShowFileHead,
  kShowFilePauseOnlyHead,
  kPauseKey,
  kStopKey,
  kHangingUp,
  kNoCarrier,
  kFileNotFound,
  kReturningToBbs,
  kTimeExceededStatus,
  kTimeExceeded,
  kMorePrompt,
  kMoreYes,
  kMoreNo,
  kMoreErase,
  kStatusBanner,
  kClockPaused,
  kShellStart,
  kShellLocal,
  kShellReturn,
  kTimeWarning,
  kCallerName,
  kCallerLocation,
  kBaudText,
  kComPort,
  kGraphicsMode,
  kMinutesLeft,
  kLocalMode,
  kMinutesSuffix,
};

using DoorMessages = std::array<std::string, 37>;  // message n is [n - 1]
using DoorSettings = std::array<int16_t, 20>;      // setting n is [n - 1]

constexpr size_t IndexOf(DoorSetting setting) {
  return static_cast<size_t>(setting) - 1;
}
constexpr size_t IndexOf(DoorMessage message) {
  return static_cast<size_t>(message) - 1;
}
