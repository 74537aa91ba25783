// The visit log: "ewcasino.log" in the casino directory, one line for every
// visit the launcher settles, finds unsaved or refuses, so the sysop can see
// how each visit ended and what it did to the character's gold:
//
//   YYYY-MM-DD HH:MM:SS node N player R "NAME" ended HOW gold A+B -> C+D net S
//
// R is the host player number (the drop file's line 1), NAME the caller's
// game alias with every byte outside printable ASCII, the quote and the
// backslash written as \xNN, \" and \\, HOW one of left, time, idle,
// carrier, sysop, error, busy. A+B is goldInHand+goldInBank before the visit,
// C+D after it, S the change of the gold, C+D less A+B (the tables, the
// lottery's tickets and prizes together):
// - a settled visit: the host record's gold before the settlement wrote it
//   and after (a settlement resumed later starts from the host's gold as it
//   is then);
// - a visit the casino never saved, or one refused (busy, or an earlier
//   settlement still owed): nothing moved, so both are the gold of the
//   caller's CASINO.PLY record as the launcher found it, and S is 0.
// A visit finished by the next visit after a fault ended in error. A drop
// file that names no host player is refused with a report on standard error
// only: there is no player to log.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kit/session_end.h"

struct VisitLogEntry {
  std::string dateAndTime;  // "YYYY-MM-DD hh:mm:ss"
  int nodeNumber = 0;
  int hostPlayerNumber = 0;
  std::string name;
  SessionEnd ended = SessionEnd::kLeft;
  int32_t handBefore = 0;
  int32_t bankBefore = 0;
  int32_t handAfter = 0;
  int32_t bankAfter = 0;
  int32_t net = 0;
};

// The word the log gives a session end ("left", "carrier", ...).
std::string SessionEndName(SessionEnd end);

// The name as it stands between the log line's quotes.
std::string LogSafeName(std::string_view name);

std::string VisitLogLine(const VisitLogEntry& entry);

// True when the log holds the entry's line after byte `offset` (from its start
// when the log is shorter now), whatever its time and however it says the
// visit ended, a busy refusal aside: how a launcher that may have been
// stopped just after writing a visit's line finds it there.
bool VisitLogged(const VisitLogEntry& entry, int64_t offset);

// Appends the entry's line to the log in one write. A failure is reported on
// standard error and goes no further; the result says whether it landed.
bool AppendVisitLog(const VisitLogEntry& entry);
