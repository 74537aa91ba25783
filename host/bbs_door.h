// Door mode: the host as a native door of a Linux BBS.
//
//   wyrmhold HOSTDIR --dropfile PATH [--node N]
//
// It reads the BBS's drop file for the caller, puts the caller's line on the
// standard streams (a DOOR32.SYS telnet socket included), finds or makes the
// caller's character and holds it for the visit, writes INFO.<node>, runs the
// casino's entry of 3rdparty.dat, then shows the purse, the visit's news and
// its menu. A caller who is gone ends the host at once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "kit/caller_line.h"
#include "kit/session_end.h"
#include "platform/clock.h"

struct BbsDoorOptions {
  std::string hostDir;   // a full path
  std::string dropFile;  // as the BBS named it
  std::optional<int> node;
};

// How long the host's menu waits for a caller who types nothing.
constexpr int64_t kMenuIdleMs = 120000;

// A key typed at the host's menu, or the end of the session instead.
struct MenuKey {
  std::optional<SessionEnd> end;
  char key = 0;
};

// Waits for the caller's next key at the menu. The wait ends the session
// when the caller hangs up (end of input, a hang-up signal), types nothing
// for kMenuIdleMs, or the time runs out at `timeUpAtMs` (the clock's
// monotonic count).
MenuKey WaitMenuKey(CallerLine& line, Clock& clock, int64_t timeUpAtMs);

// True when the line's far end has gone (hung up, closed), looked at without
// taking any byte the caller typed.
bool LineClosed(int fd);

// The text as a caller without colour sees it: escape sequences dropped.
std::string WithoutEscapes(const std::string& text);

// Plays one caller's visit in door mode; the result is the exit status, the
// SessionEnd code of how it ended (1 for an error, told on standard error).
int RunBbsDoor(const BbsDoorOptions& options);
