// The front door: the host game's own entrance for callers without a BBS.
//
//   wyrmhold HOSTDIR --front-door [--telnet] [--nodes N]
//
// Its standard streams are one caller's connection, handed over by a
// super-server (a systemd socket with Accept=yes, inetd "nowait"; --telnet:
// the connection is raw telnet) or by OpenSSH (ForceCommand, on a pty). It
// takes the first free node of 1..N, asks the caller's terminal whether it
// shows UTF-8 (and hands the answer to the chain in EWCASINO_CHARSET), logs the caller in with a
// name and password of the host's own (HOSTDIR/passwords), and then plays the visit as door mode
// does. Nothing but this login and the game is ever reachable through it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "host/bbs_door.h"
#include "kit/session_end.h"
#include "platform/clock.h"
#include "platform/record_lock.h"
#include "terminal/charset_probe.h"

struct FrontDoorOptions {
  std::string hostDir;  // a full path
  bool telnet = false;
  int nodes = 8;
};

// How long a caller has to log in, from the login's greeting.
constexpr int64_t kLoginMs = 60000;
// Wrong passwords that end the call.
constexpr int kPasswordTries = 3;

// The caller's address for the log: "ADDRESS:PORT" of the peer of `fd`
// ("[ADDRESS]:PORT" for IPv6), or "local" when `fd` is no network socket.
std::string PeerAddress(int fd);

// The first free node of 1..`nodes`, held (by a lock on byte N of
// HOSTDIR/node.lck) for as long as `hold` or a program started meanwhile
// lives; nothing when every node is taken.
struct NodeTaking {
  int node = 0;
  std::optional<RecordLock> hold;
};
NodeTaking TakeFreeNode(const std::string& hostDir, int nodes);

// Asks the caller's terminal which character set it shows (the terminal's
// charset probe, terminal/charset_probe.h) on the host's line, telnet
// commands answered and dropped.
Charset AskCallersCharset(HostLine& line, Clock& clock);

// How a login ended: the character's name, or how the call ends instead,
// with the failure's text for the log.
struct Login {
  std::string name;
  std::optional<SessionEnd> end;
  std::string failure;
};

// The front door's login on `line`: "Name: ", then the password of a
// character made here, or a new character's password chosen twice. A
// character without a password (a BBS's) cannot be entered. Three wrong
// passwords, kLoginMs without a login or a closed line end it.
Login LogIn(HostLine& line, Clock& clock, const std::string& hostDir);

// Plays one caller's call at the front door; the result is the exit status
// (SessionEnd codes, 1 for an error).
int RunFrontDoor(const FrontDoorOptions& options);
