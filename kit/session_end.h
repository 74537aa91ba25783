// How a door session ended. A door program's exit status says it, so the
// program that started the door (the launcher for the casino, the host for
// the launcher) can tell a caller who left from one who is gone.
#pragma once

#include <string_view>

enum class SessionEnd : int {
  kLeft = 0,      // the program itself left through DoorExit
  kError = 1,     // a file error or a failed intake ended the program
  kTime = 20,     // the caller's time ran out
  kIdle = 21,     // the inactivity limit hung up
  kCarrier = 22,  // the caller hung up (end of input, SIGHUP/SIGTERM, parent gone)
  kSysop = 23,    // the sysop's Alt-R, Alt-X or Alt-H ended the session
  kBusy = 24,     // the launcher refused a character another node holds
};

constexpr int ExitStatusOf(SessionEnd end) {
  return static_cast<int>(end);
}

// The end a door's exit status names; an unknown status counts as an error.
constexpr SessionEnd SessionEndOf(int exitStatus) {
  switch (exitStatus) {
    case 0:
      return SessionEnd::kLeft;
    case 20:
      return SessionEnd::kTime;
    case 21:
      return SessionEnd::kIdle;
    case 22:
      return SessionEnd::kCarrier;
    case 23:
      return SessionEnd::kSysop;
    case 24:
      return SessionEnd::kBusy;
    default:
      return SessionEnd::kError;
  }
}

// True when the caller is no longer there to be shown anything.
constexpr bool CallerGone(SessionEnd end) {
  return end == SessionEnd::kTime || end == SessionEnd::kIdle || end == SessionEnd::kCarrier ||
         end == SessionEnd::kSysop;
}
