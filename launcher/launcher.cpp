#include "launcher/launcher.h"

#include <signal.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <limits>
#include <optional>

#include "launcher/visit_log.h"
#include "platform/durable_file.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/record_lock.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/exchange_file.h"
#include "shared/file_names.h"
#include "shared/host_player.h"

namespace {

constexpr size_t kDropLinesKept = 14;
constexpr size_t kTimeLine = 5;  // the drop file's minutes-left line, from 1
// The sessionNet a record is left with for the casino when its own would not
// show the casino's first save (which writes 0).
constexpr int32_t kNotYetSaved = 1;
// A refusal stays on the caller's screen this long before the host's menu.
constexpr int kRefusalPauseTicks = 30;

const char kNewsSeparator[] = "`.                                `2-`0=`2-`0=`2-`0=`2-         ";

const char kUnknownCaller[] =
    "The casino cannot tell which character you are; please tell the sysop.";
const char kCharacterBusy[] = "Your character is already in the casino on another node.";
const char kSettlementOwed[] =
    "The casino cannot settle your last visit yet; please tell the sysop.";
const char kCannotOpen[] = "The casino cannot open for you right now; please tell the sysop.";

std::string NodeFile(const char* prefix, int nodeNumber) {
  return prefix + IntText(nodeNumber);
}

void Report(const std::string& text) {
  std::fprintf(stderr, "tarnlip: %s\n", text.c_str());
}

// Signals that would end the launcher are held back for its whole run; the
// hang-up signals (SIGHUP, SIGTERM, SIGINT) are the kit's, which only notes
// them. The programs it starts begin with none blocked (command/command.cpp).
void BlockStoppingSignals() {
  sigset_t held;
  sigemptyset(&held);
  for (int s : {SIGQUIT, SIGALRM, SIGUSR1, SIGUSR2, SIGVTALRM, SIGPROF, SIGXCPU, SIGXFSZ})
    sigaddset(&held, s);
  sigprocmask(SIG_BLOCK, &held, nullptr);
}

std::string HostPlayersPath(const LauncherState& state) {
  return JoinPath(state.hostDir, kHostPlayerFile);
}

std::string NewsLogPath(const LauncherState& state) {
  return JoinPath(state.hostDir, kNewsLogFile);
}

// The host record's figures as player.dat holds them now. Throws FileError.
HostGold ReadHostGold(const LauncherState& state, int hostPlayerNumber) {
  const std::string path = HostPlayersPath(state);
  RecordFile players(path, host_player_layout::kSize, RecordFile::Open::ExistingOnly);
  if (hostPlayerNumber >= players.RecordCount())
    throw FileError("read", path, 0, "it holds no host player " + IntText(hostPlayerNumber));
  HostPlayerRecord host(players.Read(hostPlayerNumber));
  return HostGold{host.goldInHand(), host.goldInBank(), host.passThrough()};
}

// `now` moved by what the visit moved, within what the 32-bit field holds.
int32_t MovedBy(int32_t now, int32_t after, int32_t before) {
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{now} + after - before,
                                                  std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// What the host record is to hold once the visit's change is applied to
// `now`. The kept host value is the casino's when the visit changed it,
// else the host's as it is now.
HostGold SettledGold(const SettlementJournal& journal, const HostGold& now) {
  const HostGold saved = HostGoldOf(journal.saved);
  const HostGold& before = journal.hostBefore;
  return HostGold{MovedBy(now.goldInHand, saved.goldInHand, before.goldInHand),
                  MovedBy(now.goldInBank, saved.goldInBank, before.goldInBank),
                  saved.passThrough == before.passThrough ? now.passThrough : saved.passThrough};
}

// The send of the gold to the host record as it is now; nothing when it
// cannot be read.
std::optional<HostSend> SendFromNow(const LauncherState& state, const SettlementJournal& journal) {
  try {
    const HostGold now = ReadHostGold(state, journal.hostPlayerNumber);
    return HostSend{now, SettledGold(journal, now)};
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; the gold goes back on a later visit");
    return std::nullopt;
  }
}

// 0 for a file that is not there (or cannot be looked at: the search for
// the news then starts at the beginning, which is only slower).
int64_t FileSize(const std::string& path) {
  try {
    return static_cast<int64_t>(FileSizeOf(path));
  } catch (const FileError&) {
    return 0;
  }
}

// True when the lines stand whole and in order, each a line of its own, in
// the log after `offset` (from its start when the log has since become
// shorter). Only what follows the offset is read.
bool NewsAlreadyPosted(const std::string& path, int64_t offset,
                       const std::vector<std::string>& lines) {
  const std::vector<std::string> posted = ReadLinesWrittenSince(path, offset);
  return std::search(posted.begin(), posted.end(), lines.begin(), lines.end()) != posted.end();
}

void NoteJournal(const LauncherState& state, const SettlementJournal& journal) {
  try {
    WriteJournal(state.recordNumber, journal);
  } catch (const FileError& error) {
    // Every step may be done again, so a note that did not land only means
    // a next visit looks again.
    Report(std::string(error.what()) + " (journal not brought up to date)");
  }
}

// Puts the file on the disk before the journal says it is written; false,
// reported, when that fails.
bool Synced(const std::string& path, const char* later) {
  try {
    SyncFile(path);
    return true;
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; " + later);
    return false;
  }
}

// The bridge's run that failed: when the host record is still as the send
// found it, nothing was written, and the send is taken back so that a later
// visit applies the change to what the host holds then.
void TakeBackSend(const LauncherState& state, SettlementJournal& journal) {
  try {
    if (ReadHostGold(state, journal.hostPlayerNumber) != journal.sending->from) return;
  } catch (const FileError&) {
    return;
  }
  journal.sending.reset();
  NoteJournal(state, journal);
}

// The gold of the visit into the host record, by difference
// (launcher/settlement_journal.h). True when it is back, or when the host
// has moved the gold on since it was sent. A send just noted goes as it
// stands; one an earlier launcher noted (`resumed`) is looked for first.
bool ReturnGold(const LauncherState& state, SettlementJournal& journal,
                const CommandRunner& runBridge, bool resumed) {
  const std::string hostPlayer = IntText(journal.hostPlayerNumber);
  const std::string players = HostPlayersPath(state);
  if (resumed && journal.sending) {
    std::optional<HostSend> now = SendFromNow(state, journal);
    if (!now) return false;
    if (now->from == journal.sending->to) return true;
    if (now->from != journal.sending->from) {
      const HostSend& sent = *journal.sending;
      Report("host player " + hostPlayer + " holds " + IntText(now->from.goldInHand) + "+" +
             IntText(now->from.goldInBank) + " gold, neither the " + IntText(sent.from.goldInHand) +
             "+" + IntText(sent.from.goldInBank) + " found before the gold was sent nor the " +
             IntText(sent.to.goldInHand) + "+" + IntText(sent.to.goldInBank) +
             " sent: the host has moved on since, and keeps what it holds");
      return true;
    }
  } else if (!journal.sending) {
    journal.sending = SendFromNow(state, journal);
    if (!journal.sending) return false;
    try {
      WriteJournal(state.recordNumber, journal);
    } catch (const FileError& error) {
      Report(std::string(error.what()) + "; the gold goes back on a later visit");
      journal.sending.reset();
      return false;
    }
  }
  const HostGold& to = journal.sending->to;
  const CasinoPlayer& saved = journal.saved;
  const std::string exchange = NodeFile(kExchangeFilePrefix, state.nodeNumber);
  try {
    WriteFormB(exchange, ExchangeFormB{static_cast<int16_t>(state.recordNumber), saved.playerName,
                                       to.goldInHand, to.goldInBank, saved.level, to.passThrough});
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; the gold goes back on a later visit");
    TakeBackSend(state, journal);
    return false;
  }
  const int status = runBridge("Pelvan Write " + hostPlayer + " " + exchange + " " + players);
  if (status != 0) {
    Report("the bridge ended with status " + IntText(status) +
           "; the gold goes back on a later visit");
    TakeBackSend(state, journal);
    return false;
  }
  return true;
}

// The record becomes `saved` with the visit folded into the day total. It is
// computed from the journal's copy, so doing it again changes nothing.
bool FoldDayNet(const LauncherState& state, const SettlementJournal& journal) {
  CasinoPlayer folded = journal.saved;
  // Two's complement wrap, as the 32-bit field holds it.
  folded.dayNet = static_cast<int32_t>(int64_t{folded.dayNet} + folded.sessionNet);
  const char later[] = "the day total is brought up to date on a later visit";
  try {
    CasinoPlayerFile(kCasinoPlayerFileOfLauncher).Write(state.recordNumber, folded);
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; " + later);
    return false;
  }
  return Synced(kCasinoPlayerFileOfLauncher, later);
}

bool PostNews(const LauncherState& state, const SettlementJournal& journal, bool resumed) {
  const std::vector<std::string> lines =
      NewsLines(journal.gameAlias, journal.saved.sessionNet, journal.saved.lotteryWon);
  if (lines.empty()) return true;
  const std::string path = NewsLogPath(state);
  const char later[] = "the news is posted on a later visit";
  try {
    if (resumed && NewsAlreadyPosted(path, journal.newsOffset, lines)) return true;
    AppendTextLines(path, lines);
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; " + later);
    return false;
  }
  return Synced(path, later);
}

enum class Begun { kUnsaved, kSettling, kFailed };

// The end of the casino's run for an open journal: a record the casino never
// saved is to be put back and nothing is owed (PutBackUnsaved); else its
// last save, carried by the settling copy, is what is settled, and the journal names
// the gold's send before it goes.
Begun BeginSettlement(const LauncherState& state, SettlementJournal& journal) {
  try {
    CasinoPlayerFile players(kCasinoPlayerFileOfLauncher);
    const CasinoPlayer record = players.Read(state.recordNumber);
    if (record == journal.left) return Begun::kUnsaved;
    // CASINO.PLY is not synced here: the settling copy carries the save
    // whole, and from it on nothing reads the record from the file (the
    // fold writes it anew from `saved`). Until that copy is on the disk the
    // journal is open, and the record on the disk is `left` or one of the
    // casino's saves, as at any moment of the casino's run.
    journal.stage = SettlementJournal::Stage::kSettling;
    journal.saved = record;
    journal.sending = SendFromNow(state, journal);
    journal.newsOffset = FileSize(NewsLogPath(state));
    try {
      WriteJournal(state.recordNumber, journal);
    } catch (const FileError&) {
      // The journal stays open, so the save it is settled from later must
      // outlast a power cut in CASINO.PLY itself.
      SyncFile(kCasinoPlayerFileOfLauncher);
      throw;
    }
    return Begun::kSettling;
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; the visit is settled on a later visit");
    return Begun::kFailed;
  }
}

// The visit the casino never saved, once its line is logged: the journal
// goes first, since a record left marked without it is harmless (the next
// visit takes it as its "before"), while the record put back under an open
// journal would read as saved.
void PutBackUnsaved(const LauncherState& state, const SettlementJournal& journal) {
  try {
    RemoveJournal(state.recordNumber);
    if (!(journal.left == journal.before))
      CasinoPlayerFile(kCasinoPlayerFileOfLauncher).Write(state.recordNumber, journal.before);
  } catch (const FileError& error) {
    Report(error.what());
  }
}

// Gold first; dayNet and the news only once it is back. True when all three
// are done. No step is noted one by one: each may be done again safely (the
// send is recognised in the host record, the fold is computed from `saved`,
// the news is looked for first), and what follows them is the journal's
// removal, or, when one of them failed, one note of what was done.
bool FinishSettlement(const LauncherState& state, SettlementJournal& journal,
                      const CommandRunner& runBridge, bool resumed) {
  if (!journal.goldBack) {
    if (!ReturnGold(state, journal, runBridge, resumed)) return false;
    journal.goldBack = true;
  }
  const bool folded = !journal.dayNetFolded && FoldDayNet(state, journal);
  const bool posted = !journal.newsPosted && PostNews(state, journal, resumed);
  journal.dayNetFolded = journal.dayNetFolded || folded;
  journal.newsPosted = journal.newsPosted || posted;
  const bool finished = journal.dayNetFolded && journal.newsPosted;
  if (!finished) NoteJournal(state, journal);
  return finished;
}

VisitLogEntry LogEntry(const SettlementJournal& journal, SessionEnd ended, const Clock& clock) {
  VisitLogEntry entry;
  entry.dateAndTime = clock.DateAndTime();
  entry.nodeNumber = journal.nodeNumber;
  entry.hostPlayerNumber = journal.hostPlayerNumber;
  entry.name = journal.gameAlias;
  entry.ended = ended;
  return entry;
}

// The line of a visit that moved no gold: the record's gold as found.
VisitLogEntry UnchangedEntry(const SettlementJournal& journal, const CasinoPlayer& record,
                             SessionEnd ended, const Clock& clock) {
  VisitLogEntry entry = LogEntry(journal, ended, clock);
  entry.handBefore = entry.handAfter = record.goldInHand;
  entry.bankBefore = entry.bankAfter = record.goldInBank;
  return entry;
}

void LogUnchanged(const SettlementJournal& journal, const CasinoPlayer& record, SessionEnd ended,
                  const Clock& clock) {
  AppendVisitLog(UnchangedEntry(journal, record, ended, clock));
}

// The host's gold before and after the settlement (the send's, or before
// the visit and with its change when none is noted), and the change.
VisitLogEntry SettledEntry(const SettlementJournal& journal, SessionEnd ended, const Clock& clock) {
  VisitLogEntry entry = LogEntry(journal, ended, clock);
  const HostSend send = journal.sending.value_or(
      HostSend{journal.hostBefore, SettledGold(journal, journal.hostBefore)});
  entry.handBefore = send.from.goldInHand;
  entry.bankBefore = send.from.goldInBank;
  entry.handAfter = send.to.goldInHand;
  entry.bankAfter = send.to.goldInBank;
  const int64_t net = int64_t{send.to.goldInHand} + send.to.goldInBank - send.from.goldInHand -
                      send.from.goldInBank;
  entry.net = static_cast<int32_t>(std::clamp<int64_t>(net, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
  return entry;
}

// The visit's line, on the disk, unless the journal says it is written or,
// when an earlier launcher may have written it (`resumed`), the log has it
// already.
void LogOnce(const SettlementJournal& journal, const VisitLogEntry& entry, bool resumed) {
  if (journal.logged || (resumed && VisitLogged(entry, journal.logOffset))) return;
  if (AppendVisitLog(entry)) Synced(kVisitLogFile, "the visit's line may be lost");
}

// After the steps: a finished settlement's journal goes once the visit's
// line is written, an unfinished one stays for the next visit, noting that
// the line is written.
SettleResult Conclude(const LauncherState& state, SettlementJournal& journal, bool finished,
                      SessionEnd ended, const Clock& clock, bool resumed) {
  if (finished) {
    LogOnce(journal, SettledEntry(journal, ended, clock), resumed);
    // The removal is synced too: a finished journal brought back by a power
    // cut would be resumed without harm to the gold, but its fold would
    // write the record over whatever a next visit had made durable since.
    try {
      RemoveJournal(state.recordNumber);
    } catch (const FileError& error) {
      Report(error.what());
    }
    return SettleResult::kSettled;
  }
  if (!journal.logged) {
    LogOnce(journal, SettledEntry(journal, SessionEnd::kError, clock), resumed);
    journal.logged = true;
    NoteJournal(state, journal);
  }
  return SettleResult::kOwed;
}

// The host's drop file with the minutes the casino last saved, and the
// launcher's own copy with the minutes it was given; neither is owed later.
void GiveBackDropFile(const LauncherState& state, int16_t bbsMinutesLeft) {
  // Only the drop file's own name: a directory given on the command line
  // belongs to the casino side, never to the host's copy.
  try {
    WriteTextLines(JoinPath(state.hostDir, BaseName(state.call.dropFilePath)),
                   DropLinesWithTime(state.dropLines, IntText(bbsMinutesLeft)));
  } catch (const FileError& error) {
    Report(error.what());
  }
  try {
    WriteTextLines(NodeFile(kDropFileCopyPrefix, state.nodeNumber),
                   DropLinesWithTime(state.dropLines, state.call.minutesLeft));
  } catch (const FileError& error) {
    Report(error.what());
  }
}

// The caller's record as it stands, for the line of a refused visit.
CasinoPlayer RecordAsItStands(const LauncherState& state) {
  try {
    return CasinoPlayerFile(kCasinoPlayerFileOfLauncher).Read(state.recordNumber);
  } catch (const FileError&) {
    return CasinoPlayer{};
  }
}

[[noreturn]] void Refuse(DoorKit& kit, const char* text, SessionEnd end) {
  try {
    kit.DoorPrintLine("");
    kit.DoorPrintLine(text);
    kit.DoorWait(Ticks(kRefusalPauseTicks));
  } catch (const DoorSessionEnd&) {
    // The caller has gone or the time is up: the refusal stands all the same.
  }
  kit.DoorExit(end);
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

bool OpenVisit(LauncherState& state) {
  SettlementJournal& journal = state.journal;
  journal = SettlementJournal{};
  journal.nodeNumber = state.nodeNumber;
  journal.hostPlayerNumber = state.hostPlayerNumber;
  journal.gameAlias = state.call.gameAlias;
  try {
    CasinoPlayerFile players(kCasinoPlayerFileOfLauncher);
    journal.before = players.Read(state.recordNumber);
    journal.left = journal.before;
    journal.logOffset = FileSize(kVisitLogFile);
    journal.hostBefore = ReadHostGold(state, state.hostPlayerNumber);
    if (journal.before.sessionNet == 0 && journal.before.recordNumber == state.recordNumber) {
      journal.left.sessionNet = kNotYetSaved;
      players.Write(state.recordNumber, journal.left);
      SyncFile(kCasinoPlayerFileOfLauncher);
    }
    // The mark is on the disk before the journal that names it, so an open
    // journal always finds it or the casino's save in its place.
    try {
      CreateJournal(state.recordNumber, journal);
    } catch (const FileError&) {
      if (!(journal.left == journal.before)) players.Write(state.recordNumber, journal.before);
      throw;
    }
    return true;
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; the casino is not started");
    return false;
  }
}

SettleResult SettleVisit(LauncherState& state, SessionEnd& ended, const CommandRunner& runBridge,
                         const Clock& clock) {
  SettlementJournal& journal = state.journal;
  switch (BeginSettlement(state, journal)) {
    case Begun::kUnsaved:
      LogOnce(journal, UnchangedEntry(journal, journal.before, ended, clock), false);
      PutBackUnsaved(state, journal);
      return SettleResult::kUnsaved;
    case Begun::kFailed:
      // The open journal stays; the visit is settled, and logged, next time.
      ended = SessionEnd::kError;
      return SettleResult::kOwed;
    case Begun::kSettling:
      break;
  }
  const bool finished = FinishSettlement(state, journal, runBridge, false);
  GiveBackDropFile(state, journal.saved.bbsMinutesLeft);
  if (!finished) ended = SessionEnd::kError;
  return Conclude(state, journal, finished, ended, clock, false);
}

SettleResult FinishEarlierVisit(LauncherState& state, const CommandRunner& runBridge,
                                const Clock& clock) {
  std::optional<SettlementJournal> journal;
  bool noWholeCopy = false;
  try {
    journal = ReadJournal(state.recordNumber, &noWholeCopy);
    if (journal && journal->hostPlayerNumber != state.hostPlayerNumber)
      throw FileError("read", JournalName(state.recordNumber), 0,
                      "the journal names host player " + IntText(journal->hostPlayerNumber));
  } catch (const FileError& error) {
    Report(std::string(error.what()) + "; the sysop must look at it before this character plays");
    return SettleResult::kOwed;
  }
  if (!journal && !noWholeCopy) return SettleResult::kNothingOwed;
  if (!journal) {
    // A journal the casino never ran under (cut short in its first copy):
    // nothing is owed, and the file goes.
    try {
      RemoveJournal(state.recordNumber);
    } catch (const FileError& error) {
      Report(std::string(error.what()) + "; the sysop must look at it before this character plays");
      return SettleResult::kOwed;
    }
    return SettleResult::kNothingOwed;
  }
  if (journal->stage == SettlementJournal::Stage::kOpen) {
    switch (BeginSettlement(state, *journal)) {
      case Begun::kUnsaved:
        LogOnce(*journal, UnchangedEntry(*journal, journal->before, SessionEnd::kError, clock),
                true);
        PutBackUnsaved(state, *journal);
        return SettleResult::kUnsaved;
      case Begun::kFailed:
        return SettleResult::kOwed;
      case Begun::kSettling:
        break;
    }
  }
  const bool finished = FinishSettlement(state, *journal, runBridge, true);
  return Conclude(state, *journal, finished, SessionEnd::kError, clock, true);
}

void RunLauncher(DoorKit& kit, const DoorCall& call, const Clock& clock) {
  BlockStoppingSignals();
  LauncherState state;
  state.call = call;
  state.nodeNumber = NodeNumber(call.dropFilePath);
  kit.DoorClearScreen();
  state.hostDir = ReadCasinoConfig(kCasinoConfigFile).hostDir;
  state.dropLines = ReadFirstTextLines(call.dropFilePath, kDropLinesKept);

  std::optional<int> hostPlayer =
      HostPlayerNumber(state.dropLines.empty() ? "" : state.dropLines[0]);
  if (!hostPlayer) {
    Report(call.dropFilePath + ": line 1 is not a host player number (0 to " +
           IntText(kHighestHostPlayerNumber) + "); nothing was changed");
    Refuse(kit, kUnknownCaller, SessionEnd::kError);
  }
  state.hostPlayerNumber = *hostPlayer;
  state.recordNumber = *hostPlayer + 1;
  state.journal.nodeNumber = state.nodeNumber;
  state.journal.hostPlayerNumber = state.hostPlayerNumber;
  state.journal.gameAlias = call.gameAlias;

  constexpr int64_t kRecordSize = casino_player_layout::kSize;
  std::optional<RecordLock> lock;
  try {
    lock = RecordLock::TryLock(kCasinoPlayerFileOfLauncher, (state.recordNumber - 1) * kRecordSize,
                               kRecordSize);
  } catch (const FileError& error) {
    // The records cannot be opened (a symbolic link in their place, say):
    // nothing is written, and the caller hears why the casino stays shut.
    Report(std::string(error.what()) + "; the casino is not started");
    LogUnchanged(state.journal, RecordAsItStands(state), SessionEnd::kError, clock);
    Refuse(kit, kCannotOpen, SessionEnd::kError);
  }
  if (!lock) {
    Report("record " + IntText(state.recordNumber) + " of " + kCasinoPlayerFileOfLauncher +
           " is locked by another process; busy");
    LogUnchanged(state.journal, RecordAsItStands(state), SessionEnd::kBusy, clock);
    Refuse(kit, kCharacterBusy, SessionEnd::kBusy);
  }

  // The bridge carries gold: a hang-up of the door's process group must not
  // stop it half way.
  const CommandRunner runBridge = [&kit](std::string_view line) {
    return kit.DoorRunCommand(line, CommandOptions{.shielded = true});
  };
  if (FinishEarlierVisit(state, runBridge, clock) == SettleResult::kOwed) {
    LogUnchanged(state.journal, RecordAsItStands(state), SessionEnd::kError, clock);
    Refuse(kit, kSettlementOwed, SessionEnd::kError);
  }
  if (!OpenVisit(state)) {
    LogUnchanged(state.journal, RecordAsItStands(state), SessionEnd::kError, clock);
    Refuse(kit, kCannotOpen, SessionEnd::kError);
  }

  SessionEnd ended = SessionEnd::kError;
  bool casinoRan = false;
  try {
    ended = SessionEndOf(kit.DoorRunCommand("vexmoor.exe " + call.dropFilePath));
    casinoRan = true;
    kit.DoorPrintLine("");
    kit.DoorPrintLine("");
    kit.DoorPrintLine("Please wait while I load W.Y.R.M. back into memory");
  } catch (const DoorSessionEnd& end) {
    // The launcher's own end (say, the time ran out) comes after the
    // casino's, which is how the visit ended; it never cuts the settling short.
    // A caller gone before the casino could start is how this visit ended.
    if (!casinoRan) ended = end.end;
  }
  SettleVisit(state, ended, runBridge, clock);
  kit.DoorExit(ended);
}
