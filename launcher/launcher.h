// The launcher: it runs the casino for one visit and then settles the visit
// with the host game: the gold back into the host's player.dat (through the
// bridge), the visit's result into the day total, the news, and the drop
// file back to the host with the minutes left.
//
// A visit, in order:
// 1. The drop file's first line names the host player (HostPlayerNumber);
//    any other line is refused before anything is written.
// 2. One character, one node: the launcher takes the kernel lock on the
//    caller's CASINO.PLY record (platform/record_lock.h) and holds it until
//    the settlement ends. The programs it starts share the lock, so it is
//    free again only once all of them have ended, however they end. A
//    visit that finds it taken is refused (busy) and changes nothing.
// 3. A settlement an earlier visit of this record left owed (its journal,
//    launcher/settlement_journal.h, which gives the invariants; its file
//    is shared/settlement_journal.h) is finished before anything else. If it still cannot be
//    finished the visit is refused.
// 4. The journal is opened and the casino runs.
// 5. Settling: the gold goes back first; only once it is back are dayNet
//    folded and the news posted, so no result is recorded whose gold never
//    arrived. The host's drop file and the "wyrmtmp." copy come last; a
//    failure there is reported on standard error and changes nothing else.
//    Once the casino has ended nothing stops the settling: the hang-up
//    signals are only noted (the kit's), the other stopping signals are
//    blocked, and the bridge is started shielded from the door's process
//    group (command/command.h).
// 6. One line goes to the visit log (launcher/visit_log.h).
//
// The exit status says how the visit ended (kit/session_end.h): busy when
// refused because another node holds the character, error when the visit
// was refused otherwise or its settlement could not be finished, else how
// the casino ended; an end the launcher's own kit decided before the casino
// ran, when it came first.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_call.h"
#include "kit/door_kit.h"
#include "launcher/settlement_journal.h"
#include "platform/clock.h"

// Runs one command line (a child program) and waits for it; the result is
// its exit status.
using CommandRunner = std::function<int(std::string_view)>;

// Everything one run of the launcher holds.
struct LauncherState {
  DoorCall call;  // the launcher's own intake of the drop file
  int nodeNumber = 0;
  std::string hostDir;
  // The drop file in the casino directory, read once before the casino runs
  // (its first 14 lines, all that the launcher uses); it is the same file
  // when settling, so it is not read again.
  std::vector<std::string> dropLines;
  int hostPlayerNumber = 0;  // the drop file's line 1
  int recordNumber = 0;      // the caller's CASINO.PLY record: hostPlayerNumber + 1
  // This visit's journal: the record before it and as left for the casino,
  // then what is settled.
  SettlementJournal journal;
};

// The news form of an amount: its digits without sign, a comma before the
// last three when there are more than three, then a comma before the last
// seven when the text has grown past seven (1234567890 -> "1234,567,890").
std::string NewsAmount(int64_t value);

// The lines posted to the host game's news log for a visit, in order.
std::vector<std::string> NewsLines(std::string_view gameAlias, int64_t sessionNet,
                                   int64_t lotteryWon);

// The drop file's first 14 lines (fewer when it has fewer) with line 5, the
// time line, replaced by `timeLine` when the file has one.
std::vector<std::string> DropLinesWithTime(const std::vector<std::string>& dropLines,
                                           const std::string& timeLine);

// Reads the caller's record before the casino runs and opens the visit's
// journal. The casino's first save always writes sessionNet 0 and the
// record's own number; a record that holds both already would read the same
// saved or not, so it is left for the casino with a sessionNet of 1, which
// that save replaces. False, reported on standard error and with the record
// as it was, when that fails: the casino must not run then.
bool OpenVisit(LauncherState& state);

enum class SettleResult {
  kNothingOwed,  // no earlier visit was left unsettled
  kUnsaved,      // the casino never saved the record: it was put back as it was
  kSettled,      // gold, dayNet and news are done
  kOwed,         // the settlement could not be finished; the next visit goes on with it
};

// Settles the visit the casino has just ended (`ended` says how; it becomes
// kError when the settlement cannot be finished) and writes its log line.
SettleResult SettleVisit(LauncherState& state, SessionEnd& ended, const CommandRunner& runBridge,
                         const Clock& clock);

// Finishes what an earlier visit of the caller's record left owed, and
// writes its log line.
SettleResult FinishEarlierVisit(LauncherState& state, const CommandRunner& runBridge,
                                const Clock& clock);

// The launcher's run between the kit set-up and DoorExit: the steps above.
void RunLauncher(DoorKit& kit, const DoorCall& call, const Clock& clock);
