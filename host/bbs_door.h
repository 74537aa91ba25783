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
#include <memory>
#include <optional>
#include <string>

#include "door/bbs_drop_file.h"
#include "kit/caller_line.h"
#include "kit/session_end.h"
#include "platform/clock.h"
#include "platform/record_lock.h"
#include "terminal/cp437.h"
#include "terminal/keys.h"
#include "terminal/line_options.h"
#include "terminal/telnet.h"

struct BbsDoorOptions {
  std::string hostDir;   // a full path
  std::string dropFile;  // as the BBS named it
  std::optional<int> node;
  // The caller logged in at the front door. Otherwise a character with a
  // front-door password is refused: a BBS user of the same name is not its
  // owner.
  bool frontDoor = false;
};

// Node `node` of the host, held (by a lock on byte `node` of HOSTDIR/node.lck)
// for as long as the lock or a program started meanwhile lives: a node's
// files (INFO.<node>, the casino's per-node files) are one caller's at a
// time, whether the caller came by a BBS or the front door. Nothing when
// another caller holds it.
std::optional<RecordLock> TakeNode(const std::string& hostDir, int node);

// What a caller is told when the host fails; the sysop finds why in the log.
extern const char kTroubleSentence[];

// How long the host's menu waits for a caller who types nothing.
constexpr int64_t kMenuIdleMs = 120000;

// A key typed at the host's menu, or the end of the session instead.
struct MenuKey {
  std::optional<SessionEnd> end;
  char key = 0;
};

// The caller's line as the host speaks on it, the way the doors do: the
// telnet protocol on a raw telnet connection, UTF-8 for a UTF-8 caller, no
// escape sequences for a caller without colour, and keys decoded from what
// the caller's terminal sends (a cursor key is one key that picks nothing).
class HostLine {
 public:
  HostLine(CallerLine& line, Clock& clock, LineOptions options, bool colour);
  ~HostLine();
  HostLine(const HostLine&) = delete;
  HostLine& operator=(const HostLine&) = delete;

  // Sends the text at once. A caller who takes nothing for kMenuIdleMs, or
  // has gone, gets no more.
  void Send(const std::string& text);
  // Waits for the caller's next character key. The wait ends the session
  // when the caller hangs up (end of input, a hang-up signal), types nothing
  // for kMenuIdleMs, or the time runs out at `timeUpAtMs` (the clock's
  // monotonic count).
  MenuKey WaitMenuKey(int64_t timeUpAtMs);
  // The line in its normal mode for a module, and back.
  void Suspend() { line_.Suspend(); }
  void Resume() { line_.Resume(); }
  // The next data byte by `untilMs` (telnet commands answered and dropped),
  // not decoded into keys: kNoByte when none came, kEndOfInput when the
  // caller has gone.
  int NextByte(int64_t untilMs);

 private:
  void Flush();

  CallerLine& line_;
  Clock& clock_;
  bool colour_;
  std::string pending_;  // for the line, telnet answers included
  std::unique_ptr<TelnetCodec> telnet_;
  std::unique_ptr<Utf8Screen> utf8_;
  KeyDecoder keys_;
};

// True when the line's far end has gone (hung up, closed), looked at without
// taking any byte the caller typed.
bool LineClosed(int fd);

// The text as a caller without colour sees it: every escape sequence, as
// the terminal core reads them, dropped.
std::string WithoutEscapes(const std::string& text);

// Plays the visit of `caller` on node `node` of the host in
// `options.hostDir`, the caller's line on the standard streams: the
// character held, the casino's entry run, the host's menu. The result is
// the exit status, as RunBbsDoor's. A caller of the front door
// (`options.frontDoor`) has no drop file.
int PlayCallerVisit(const BbsDoorOptions& options, const BbsCaller& caller, int node);

// Plays one caller's visit in door mode; the result is the exit status, the
// SessionEnd code of how it ended (1 for an error, told on standard error).
int RunBbsDoor(const BbsDoorOptions& options);
