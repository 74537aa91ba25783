// One visit of the storm: the stand-in host started on a node for a
// character with the caller on pipes (remote mode), the scripted caller
// answering, and at most one fault at its planned moment.
#pragma once

#include <functional>
#include <string>

#include "tests/storm/storm_caller.h"

enum class Fault {
  kNone,
  kKillHost,      // SIGKILL to wyrmhold
  kKillLauncher,  // SIGKILL to tarnlip
  kKillCasino,    // SIGKILL to vexmoor
  kKillBridge,    // SIGKILL to pelvan
  kHangUp,        // SIGHUP, then SIGTERM, to the visit's process group, as a BBS hangs up
  kCarrierLoss,   // the caller's side of the input closed: end of input
  kLineGone,      // both sides closed: end of input, and every write fails
  // SIGKILL to the parent of `program` (tarnlip or vexmoor) held at the start
  // gate between fork and exec: the parent gone the moment its child starts
  kKillParentAtStart,
};

const char* FaultName(Fault fault);

enum class Moment {
  kAfterAnswer,   // a delay after the caller's n-th answer
  kAtSettlement,  // a delay after the launcher's "Please wait" line, as it starts settling
  kWhenRunning,   // a delay after a given program of the chain is seen running
};

struct FaultPlan {
  Fault fault = Fault::kNone;
  Moment moment = Moment::kAfterAnswer;
  int afterAnswer = 1;          // kAfterAnswer: counted from 1
  std::string program;          // kWhenRunning: the program looked for;
                                // kKillParentAtStart: the child held at its start
  bool fromSettlement = false;  // kWhenRunning: looked for from the settlement on
  int delayUs = 0;              // from the moment to the fault
  int termAfterMs = 0;          // kHangUp: SIGTERM this long after SIGHUP
  int hangUpAfterMs = 0;        // the caller's line is closed this long after the fault
};

struct VisitRun {
  std::string screen;           // everything the caller's line received
  std::string errors;           // the programs' standard error
  int exitStatus = -1;          // the host's
  bool faultDelivered = false;  // the planned fault reached a running program
  bool orphanRan = false;       // kKillParentAtStart: the child ran its program all the same
  std::string faultNote;        // what was done, for the report
  bool stalled = false;         // the caller found no prompt to answer and nothing came
  bool hung = false;            // the visit's programs were still running at the deadline
  long long ms = 0;
};

// Plays the visit through `wyrmhold` in `hostDir` and returns when every
// program of it has ended (their standard error is closed), or at the
// deadline. `atFirstFloor` runs once, when the caller first reaches the casino
// floor and before it answers there, unless a fault has struck by then; the
// casino waits meanwhile.
VisitRun RunStormVisit(const std::string& hostDir, int node, int player, StormCaller& caller,
                       const FaultPlan& fault, const std::function<void()>& atFirstFloor,
                       int deadlineMs);
