#include "launcher/launcher.h"

#include <algorithm>
#include <optional>

#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/exchange_file.h"

namespace {

constexpr size_t kDropLinesKept = 14;
constexpr size_t kTimeLine = 5;  // the drop file's minutes-left line, from 1
// The sessionNet a record is left with for the casino when its own would not
// show the casino's first save (which writes 0).
constexpr int32_t kNotYetSaved = 1;

const char kNewsSeparator[] = "`.                                `2-`0=`2-`0=`2-`0=`2-         ";

std::string NodeFile(const char* prefix, int nodeNumber) {
  return prefix + IntText(nodeNumber);
}

}  // namespace

std::string NewsAmount(int64_t value) {
  std::string text = IntText(value < 0 ? -value : value);
  if (text.size() > 3) text.insert(text.size() - 3, ",");
  if (text.size() > 7) text.insert(text.size() - 7, ",");
  return text;
}

std::vector<std::string> NewsLines(std::string_view gameAlias, int64_t sessionNet,
                                   int64_t lotteryWon) {
  // The alias comes from the drop file: no control byte of it reaches the
  // news, which every player's screen shows.
  std::string opening = "  `9Casino News; `0" + LineSafeText(gameAlias);
  std::vector<std::string> lines;
  if (sessionNet > 0) {
    lines.push_back(opening + "`2 won `0" + NewsAmount(sessionNet) + " `2at the casino!");
    lines.push_back(kNewsSeparator);
  }
  if (sessionNet < 0) {
    lines.push_back(opening + "`2 lost `0" + NewsAmount(-sessionNet) + " `2at the casino!");
    lines.push_back(kNewsSeparator);
  }
  if (lotteryWon > 0)
    lines.push_back(opening + "`2 won `0" + NewsAmount(lotteryWon) + " `2in the `$Lottery today!");
  return lines;
}

std::vector<std::string> DropLinesWithTime(const std::vector<std::string>& dropLines,
                                           const std::string& timeLine) {
  std::vector<std::string> lines(dropLines.begin(),
                                 dropLines.begin() + std::min(dropLines.size(), kDropLinesKept));
  if (lines.size() >= kTimeLine) lines[kTimeLine - 1] = timeLine;
  return lines;
}

int64_t CallerRecordNumber(const std::vector<std::string>& dropLines) {
  return int64_t{RoundToInt32(TextValue(dropLines.empty() ? "" : dropLines[0]))} + 1;
}

void ReadVisitStart(LauncherState& state) {
  state.dropLines = ReadFirstTextLines(state.call.dropFilePath, kDropLinesKept);
  const int64_t recordNumber = CallerRecordNumber(state.dropLines);
  CasinoPlayerFile players("casino.ply");
  state.recordBefore = players.Read(recordNumber);
  state.recordAsLeft = state.recordBefore;
  if (state.recordBefore.sessionNet == 0 && state.recordBefore.recordNumber == recordNumber) {
    state.recordAsLeft.sessionNet = kNotYetSaved;
    players.Write(recordNumber, state.recordAsLeft);
  }
}

bool SettleVisit(const LauncherState& state, const CommandRunner& runCommand) {
  CasinoPlayerFile players("casino.ply");
  const int64_t recordNumber = CallerRecordNumber(state.dropLines);
  CasinoPlayer record = players.Read(recordNumber);
  if (record == state.recordAsLeft) {
    if (!(state.recordAsLeft == state.recordBefore))
      players.Write(recordNumber, state.recordBefore);
    return false;
  }

  // Two's complement wrap, as the 32-bit field holds it.
  record.dayNet = static_cast<int32_t>(int64_t{record.dayNet} + record.sessionNet);
  players.Write(record.recordNumber, record);

  WriteTextLines(NodeFile("wyrmtmp.", state.nodeNumber),
                 DropLinesWithTime(state.dropLines, state.call.minutesLeft));

  std::string exchangeFile = NodeFile("temp.", state.nodeNumber);
  WriteFormB(exchangeFile, ExchangeFormB{record.recordNumber, record.playerName, record.goldInHand,
                                         record.goldInBank, record.level, record.carriedHostValue});
  runCommand("Pelvan Write " + IntText(record.recordNumber - 1) + " " + exchangeFile + " " +
             JoinPath(state.hostDir, "player.dat"));

  AppendTextLines(JoinPath(state.hostDir, "lognow.txt"),
                  NewsLines(state.call.gameAlias, record.sessionNet, record.lotteryWon));

  // Only the drop file's own name: a directory given on the command line
  // belongs to the casino side, never to the host's copy.
  WriteTextLines(JoinPath(state.hostDir, BaseName(state.call.dropFilePath)),
                 DropLinesWithTime(state.dropLines, IntText(record.bbsMinutesLeft)));
  return true;
}

void RunLauncher(DoorKit& kit, const DoorCall& call) {
  LauncherState state;
  state.call = call;
  state.nodeNumber = NodeNumber(call.dropFilePath);
  kit.DoorClearScreen();
  state.hostDir = ReadCasinoConfig("config.dat").hostDir;
  ReadVisitStart(state);

  // An end the kit decides from here on (the caller gone before the casino
  // starts, the time used up in it) waits until the visit is settled, or
  // the record is put back as it was.
  std::optional<DoorSessionEnd> ended;
  try {
    kit.DoorRunCommand("vexmoor.exe " + call.dropFilePath);
    kit.DoorPrintLine("");
    kit.DoorPrintLine("");
    kit.DoorPrintLine("Please wait while I load W.Y.R.M. back into memory");
  } catch (const DoorSessionEnd& end) {
    ended = end;
  }
  // The kit runs the bridge without any check of the caller's line, so a
  // caller who has gone does not cut the settling short; what the kit holds
  // for the caller goes out before anything the bridge writes.
  SettleVisit(state, [&kit](std::string_view line) { return kit.DoorRunCommand(line); });
  if (ended) throw *ended;
}
