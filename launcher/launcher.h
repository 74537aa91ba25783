// The launcher's settling of a visit: after the casino has ended it folds the
// visit into the caller's day total, hands the gold back to the host game,
// posts the news and gives the host its drop file back with the minutes left.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "door/door_call.h"
#include "kit/door_kit.h"
#include "shared/casino_player.h"

// Runs one command line (a child program) and waits for it.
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
  // The caller's CASINO.PLY record as it stood before the casino ran, and as
  // the launcher left it for the casino (see ReadVisitStart). A record still
  // as left afterwards was not saved by this visit's casino.
  CasinoPlayer recordBefore;
  CasinoPlayer recordAsLeft;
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

// The caller's CASINO.PLY record number: the drop file's first line + 1.
int64_t CallerRecordNumber(const std::vector<std::string>& dropLines);

// Reads the drop file and the caller's record before the casino runs. The
// casino's first save always writes sessionNet 0 and the record's own number;
// a record that holds both already would read the same saved or not, so it
// is left for the casino with a sessionNet of 1, which that save replaces.
void ReadVisitStart(LauncherState& state);

// Settles the visit from the record the casino last saved: day total, the
// "wyrmtmp." copy, Form B and the bridge run, the news, the host drop file.
// Returns false when the casino did not save the record during this visit
// (it ended before its first save): then nothing is settled and the record
// is put back as it was before the visit.
bool SettleVisit(const LauncherState& state, const CommandRunner& runCommand);

// The launcher's run between the kit set-up and DoorExit: reads config.dat,
// runs the casino, tells the caller to wait and settles the visit. The
// settling is never cut short by the kit: a session end the kit decides
// around the casino's run comes after it.
void RunLauncher(DoorKit& kit, const DoorCall& call);
