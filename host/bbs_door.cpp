#include "host/bbs_door.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <ctime>
#include <memory>
#include <variant>

#include "door/bbs_drop_file.h"
#include "host/characters.h"
#include "host/host_game.h"
#include "host/host_log.h"
#include "host/host_settings.h"
#include "host/passwords.h"
#include "kit/session_signals.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/program_info.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "shared/file_names.h"
#include "shared/host_player.h"
#include "terminal/escape_tokens.h"

const char kTroubleSentence[] =
    "Sorry, the game cannot be played right now; the sysop has been told.";

namespace {

// Byte N is held while node N plays (TakeNode).
const char kNodeLockFile[] = "node.lck";

// What a BBS user is told whose name a caller of the front door took first.
const char kFrontDoorsCharacter[] =
    " is the name of a character made at the game's own front door; it cannot be played "
    "from the BBS. Please ask the sysop.";
constexpr int64_t kMsPerMinute = 60000;
constexpr int64_t kMessageWaitMs = 10000;

// The doors of the chain run in a process group this host leads, so that a
// hang-up the BBS tells only the host of reaches all of them. A host started
// inside another program's group takes one of its own, and the foreground of
// its terminal with it for as long as it runs.
class ChainGroup {
 public:
  ChainGroup() {
    const pid_t before = getpgrp();
    if (before == getpid()) {
      leads_ = true;
      return;
    }
    if (setpgid(0, 0) != 0) return;
    leads_ = true;
    if (isatty(STDIN_FILENO) && tcgetpgrp(STDIN_FILENO) == before) {
      if (SetForeground(getpgrp())) foregroundBefore_ = before;
    }
  }
  ~ChainGroup() {
    if (foregroundBefore_ > 0) SetForeground(foregroundBefore_);
  }
  bool leads() const { return leads_; }

 private:
  // A background group may not change the foreground without SIGTTOU held.
  static bool SetForeground(pid_t group) {
    sigset_t block, saved;
    sigemptyset(&block);
    sigaddset(&block, SIGTTOU);
    sigprocmask(SIG_BLOCK, &block, &saved);
    bool done = tcsetpgrp(STDIN_FILENO, group) == 0;
    sigprocmask(SIG_SETMASK, &saved, nullptr);
    return done;
  }
  bool leads_ = false;
  pid_t foregroundBefore_ = 0;
};

bool IsSocket(int fd) {
  struct stat st;
  return fstat(fd, &st) == 0 && S_ISSOCK(st.st_mode);
}

// The caller's line on the standard streams, where the doors of the chain
// find it. A DOOR32.SYS telnet socket is placed on both and the doors are
// told to speak telnet on it. Some boards write the socket's number as it
// is in their own process and run the door on the standard streams; a
// handle that is no open socket here leaves the line there.
void PlaceCallerLine(const std::string& hostDir, const BbsCaller& caller) {
  if (caller.line != CallerLineKind::kSocket) return;
  int socket = caller.socketHandle;
  if (!IsSocket(socket)) {
    LogHostError(hostDir, "socket handle " + IntText(socket) +
                              " of the drop file is no open socket here; the caller's line is "
                              "the standard input and output");
    if (!IsSocket(STDIN_FILENO)) return;
    socket = STDIN_FILENO;
  }
  if (socket != STDIN_FILENO) dup2(socket, STDIN_FILENO);
  if (socket != STDOUT_FILENO) dup2(socket, STDOUT_FILENO);
  if (socket > STDERR_FILENO) close(socket);
  setenv("EWCASINO_TELNET", "1", 1);
}

std::pair<std::string, std::string> FirstAndLastName(const std::string& name) {
  size_t blank = name.find(' ');
  if (blank == std::string::npos) return {name, ""};
  return {name.substr(0, blank), name.substr(blank + 1)};
}

std::string GraphicsLine(TerminalMode mode) {
  switch (mode) {
    case TerminalMode::kPlain:
      return "0";
    case TerminalMode::kAnsi:
      return "2";
    case TerminalMode::kAvatar:
      return "3";
  }
  return "2";
}

// Whole minutes to the nearest, so that the moments the host itself takes
// do not cost the caller a minute.
int64_t MinutesUntil(Clock& clock, int64_t timeUpAtMs) {
  return std::max<int64_t>(0, (timeUpAtMs - clock.MonotonicMs() + kMsPerMinute / 2) / kMsPerMinute);
}

// How the caller left, when the module's run shows they are gone.
std::optional<SessionEnd> GoneAfterModule(int status) {
  SessionEnd end = SessionEndOf(status);
  if (CallerGone(end)) return end;
  if (HangupSignalled() || LineClosed(STDIN_FILENO)) return SessionEnd::kCarrier;
  return std::nullopt;
}

// Sets the character's day marker to the day's date, so that the casino's
// day follows the calendar. False when the record stayed locked.
bool MarkToday(const HostGame& game, uint16_t today) {
  RecordFile players(JoinPath(game.hostDir, kHostPlayerFile), host_player_layout::kSize,
                     RecordFile::Open::ExistingOnly);
  // The bridge may be handing gold back into the same record.
  std::optional<RecordLock> lock = LockHostRecord(players.path(), game.playerNumber);
  if (!lock) {
    std::fprintf(stderr, "%s: record %d stayed locked by another process; busy\n",
                 players.path().c_str(), game.playerNumber);
    return false;
  }
  HostPlayerRecord record(players.Read(game.playerNumber));
  if (record.dayMarker() == today) return true;
  record.setDayMarker(today);
  players.Write(game.playerNumber, record.bytes());
  return true;
}

// One caller's visit in door mode.
struct BbsVisit {
  HostGame game;
  HostLine& line;
  Clock& clock;
  int64_t timeUpAtMs;
  // The minutes the last module handed back in the INFO file, as it wrote them.
  std::optional<std::string> minutesLine;
  // The caller came by the front door: there is no BBS to go back to, and
  // leaving hangs up.
  bool frontDoor;
};

std::optional<AddOnEntry> CasinoEntry(const std::string& hostDir) {
  for (const AddOnEntry& entry : ReadAddOnList(hostDir))
    if (SameIgnoringCase(entry.command, kAddOnListCall)) return entry;
  return std::nullopt;
}

// Sends the text and lets it stay until the caller has seen it: a telnet
// daemon that sees the door end at once drops what it had not yet sent.
void TellCaller(HostLine& line, Clock& clock, const std::string& text) {
  line.Send(text);
  line.WaitMenuKey(clock.MonotonicMs() + kMessageWaitMs);
}

void RefuseBusyCharacter(HostLine& line, Clock& clock, const std::string& name) {
  TellCaller(line, clock,
             "\r\n" +
                 HostColourText("`0" + name +
                                "`2 is already in the game on another node. Please come back "
                                "later.") +
                 "\x1b[0m\r\nPress a key.");
}

// Runs the module's entry with INFO.<node> holding the caller's minutes now;
// how the caller left when they have gone.
std::optional<SessionEnd> RunModule(BbsVisit& visit, const AddOnEntry& module,
                                    uint64_t& newsBefore) {
  HostGame& game = visit.game;
  if (HangupSignalled()) return SessionEnd::kCarrier;
  game.minutesLeft = static_cast<int>(MinutesUntil(visit.clock, visit.timeUpAtMs));
  WriteTextLines(JoinPath(game.hostDir, InfoFileName(game)), InfoFileLines(game, ReadPlayer(game)));
  newsBefore = NewsLogSize(game);
  EnterHostDirectory(game);
  visit.line.Suspend();
  const int status = RunAddOnEntry(game, module);
  visit.line.Resume();
  if (std::optional<SessionEnd> gone = GoneAfterModule(status)) return gone;
  visit.minutesLine = InfoMinutesLine(game);
  if (visit.minutesLine) {
    const int32_t minutes = RoundToInt32(TextValue(*visit.minutesLine));
    visit.timeUpAtMs = visit.clock.MonotonicMs() + int64_t{minutes} * kMsPerMinute;
  }
  return std::nullopt;
}

// The menu after a module: the entry the caller picks next, or how the
// session ends (Q included, as kLeft).
std::variant<AddOnEntry, SessionEnd> MenuChoice(BbsVisit& visit, uint64_t newsBefore) {
  std::vector<AddOnEntry> entries = ReadAddOnList(visit.game.hostDir);
  visit.line.Send(ReturnText(visit.game, visit.minutesLine, newsBefore) +
                  AddOnListText(entries, visit.frontDoor ? "Hang up" : "Back to the BBS"));
  for (;;) {
    MenuKey typed = visit.line.WaitMenuKey(visit.timeUpAtMs);
    if (typed.end == SessionEnd::kIdle)
      visit.line.Send(visit.frontDoor ? "\r\nYou have been idle too long. Goodbye.\r\n"
                                      : "\r\nYou have been idle too long. Back to the BBS.\r\n");
    if (typed.end == SessionEnd::kTime) visit.line.Send("\r\nYour time is up.\r\n");
    if (typed.end) return *typed.end;
    if (typed.key == 'q' || typed.key == 'Q') {
      visit.line.Send(std::string(1, typed.key) + "\r\nFarewell.\r\n");
      return SessionEnd::kLeft;
    }
    size_t choice = static_cast<size_t>(typed.key - '0');
    if (typed.key >= '1' && typed.key <= '9' && choice <= entries.size()) {
      visit.line.Send(std::string(1, typed.key) + "\r\n");
      return entries[choice - 1];
    }
  }
}

HostGame CallersGame(const std::string& hostDir, const BbsCaller& caller, int node,
                     int playerNumber) {
  HostGame game;
  game.hostDir = hostDir;
  game.nodeNumber = node;
  game.playerNumber = playerNumber;
  game.comPort = caller.line == CallerLineKind::kLocal ? 0 : 1;
  std::tie(game.callerFirstName, game.callerLastName) = FirstAndLastName(caller.realName);
  game.graphicsLine = GraphicsLine(caller.graphics);
  if (!caller.baudText.empty()) game.baudText = caller.baudText;
  return game;
}

// The visit on the caller's line; errors are thrown as FileError.
int PlayOnLine(const BbsDoorOptions& options, const BbsCaller& caller, int node, HostLine& line,
               Clock& clock) {
  const std::string name = CharacterName(caller.name);
  // The programs of the chain that write to the line without reading the
  // drop file (zendel) learn from this that it takes no escape sequence.
  if (caller.graphics == TerminalMode::kPlain)
    setenv(kPlainLineVariable, "1", 1);
  else
    unsetenv(kPlainLineVariable);
  // The front door has taken its node already.
  std::optional<RecordLock> nodeHold;
  if (!options.frontDoor) {
    nodeHold = TakeNode(options.hostDir, node);
    if (!nodeHold) {
      LogHostError(options.hostDir, "node " + IntText(node) + " is in use by another caller; " +
                                        name + " was turned away (--node N names the node)");
      TellCaller(line, clock,
                 "\r\nNode " + IntText(node) +
                     " is in use by another caller. Please call again later.\r\nPress a key.");
      return ExitStatusOf(SessionEnd::kBusy);
    }
  }
  const std::string refusal = NameRefusal(name);
  if (!refusal.empty()) {
    LogHostError(options.hostDir,
                 name.empty() ? "the drop file " + options.dropFile + " names no caller"
                              : "the drop file " + options.dropFile + " names the caller \"" +
                                    name + "\", who cannot have a character: " + refusal);
    TellCaller(line, clock, "\r\n" + refusal + "\r\n");
    return ExitStatusOf(SessionEnd::kError);
  }
  if (!options.frontDoor && StoredPasswordHash(options.hostDir, name)) {
    LogHostError(options.hostDir, "the drop file " + options.dropFile + " names the caller \"" +
                                      name + "\", whose character is one of the front door's");
    TellCaller(line, clock, "\r\n" + name + kFrontDoorsCharacter + "\r\n");
    return ExitStatusOf(SessionEnd::kError);
  }
  const HostSettings settings = ReadHostSettings(options.hostDir);
  std::optional<AddOnEntry> module = CasinoEntry(options.hostDir);
  if (!module) {
    LogHostError(options.hostDir, std::string("the casino is not installed: ") + kAddOnListFile +
                                      " has no \"" + kAddOnListCall + "\"");
    TellCaller(line, clock, "\r\nThe casino is closed.\r\n");
    return ExitStatusOf(SessionEnd::kError);
  }
  const uint16_t today = CalendarDayMarker(std::time(nullptr));
  CharacterTaking taking =
      CharacterTaking::Take(options.hostDir, name, settings,
                            settings.calendarDays ? std::optional<uint16_t>(today) : std::nullopt);
  if (!taking.hold) {
    RefuseBusyCharacter(line, clock, taking.name);
    return ExitStatusOf(SessionEnd::kBusy);
  }
  BbsVisit visit{CallersGame(options.hostDir, caller, node, taking.hold->playerNumber()),
                 line,
                 clock,
                 clock.MonotonicMs() + int64_t{caller.minutesLeft} * kMsPerMinute,
                 std::nullopt,
                 options.frontDoor};
  if (settings.calendarDays && !MarkToday(visit.game, today)) {
    RefuseBusyCharacter(line, clock, taking.name);
    return ExitStatusOf(SessionEnd::kBusy);
  }
  for (;;) {
    uint64_t newsBefore = 0;
    if (std::optional<SessionEnd> gone = RunModule(visit, *module, newsBefore))
      return ExitStatusOf(*gone);
    std::variant<AddOnEntry, SessionEnd> next = MenuChoice(visit, newsBefore);
    if (const SessionEnd* end = std::get_if<SessionEnd>(&next)) return ExitStatusOf(*end);
    module = std::get<AddOnEntry>(next);
  }
}

int PlayVisit(const BbsDoorOptions& options, const BbsCaller& caller, int node) {
  Clock& clock = SystemClock();
  std::unique_ptr<CallerLine> stream = OpenStreamLine(STDIN_FILENO, STDOUT_FILENO, "\x1b[0m");
  HostLine line(*stream, clock, LineOptionsFromEnvironment(),
                caller.graphics != TerminalMode::kPlain);
  try {
    return PlayOnLine(options, caller, node, line, clock);
  } catch (const FileError& error) {
    LogHostError(options.hostDir, error.what());
    TellCaller(line, clock, std::string("\r\n") + kTroubleSentence + "\r\n");
    return ExitStatusOf(SessionEnd::kError);
  }
}

}  // namespace

HostLine::HostLine(CallerLine& line, Clock& clock, LineOptions options, bool colour)
    : line_(line), clock_(clock), colour_(colour) {
  if (options.utf8) utf8_ = std::make_unique<Utf8Screen>();
  if (options.telnet) {
    telnet_ = std::make_unique<TelnetCodec>(pending_);
    telnet_->Negotiate();
    Flush();
  }
}

HostLine::~HostLine() = default;

void HostLine::Send(const std::string& text) {
  std::string bytes = colour_ ? text : WithoutEscapes(text);
  if (utf8_) bytes = utf8_->Translate(bytes);
  if (telnet_) {
    telnet_->Send(bytes);
  } else {
    pending_ += bytes;
  }
  Flush();
}

void HostLine::Flush() {
  int64_t stalledSinceMs = clock_.MonotonicMs();
  while (!pending_.empty()) {
    long taken = line_.WriteSome(pending_);
    if (taken == CallerLine::kLineGone) break;
    if (taken > 0) {
      pending_.erase(0, static_cast<size_t>(taken));
      stalledSinceMs = clock_.MonotonicMs();
      continue;
    }
    // A caller who takes nothing gets the rest at the next key wait, if ever.
    const int64_t stalledMs = clock_.MonotonicMs() - stalledSinceMs;
    if (HangupSignalled() || stalledMs >= kMenuIdleMs) return;
    line_.Wait(kMenuIdleMs - stalledMs, false, true, true);
  }
  pending_.clear();
}

int HostLine::NextByte(int64_t untilMs) {
  for (;;) {
    const int64_t now = clock_.MonotonicMs();
    if (HangupSignalled()) return CallerLine::kEndOfInput;
    if (now >= untilMs) return CallerLine::kNoByte;
    if (!line_.Wait(untilMs - now, true, false, true).input) continue;
    int byte = line_.ReadByte();
    if (byte < 0) {
      if (byte == CallerLine::kEndOfInput) return byte;
      continue;
    }
    unsigned char data = static_cast<unsigned char>(byte);
    // Telnet commands are answered (the answers go out at once) and dropped.
    if (telnet_ && !telnet_->Receive(data, data)) {
      Flush();
      continue;
    }
    return data;
  }
}

MenuKey HostLine::WaitMenuKey(int64_t timeUpAtMs) {
  // The rest of a cursor key's sequence follows within a network line's delay.
  constexpr int64_t kSequenceWaitMs = 250;
  const int64_t idleAtMs = clock_.MonotonicMs() + kMenuIdleMs;
  Key key;
  for (;;) {
    while (keys_.Take(key))
      if (key.kind == Key::Kind::kChar) return {std::nullopt, static_cast<char>(key.code)};
    const int64_t deadline = std::min(timeUpAtMs, idleAtMs);
    const int64_t until =
        keys_.Waiting() ? std::min(deadline, clock_.MonotonicMs() + kSequenceWaitMs) : deadline;
    int byte = NextByte(until);
    if (byte == CallerLine::kEndOfInput) return {SessionEnd::kCarrier};
    if (byte >= 0) {
      keys_.Feed(static_cast<unsigned char>(byte));
    } else if (keys_.Waiting()) {
      keys_.Quiet();
    } else if (clock_.MonotonicMs() >= timeUpAtMs) {
      return {SessionEnd::kTime};
    } else if (clock_.MonotonicMs() >= idleAtMs) {
      return {SessionEnd::kIdle};
    }
  }
}

bool LineClosed(int fd) {
  struct pollfd p {
    fd, POLLIN | POLLRDHUP, 0
  };
  if (poll(&p, 1, 0) < 0) return false;
  return (p.revents & (POLLHUP | POLLERR | POLLNVAL | POLLRDHUP)) != 0;
}

std::string WithoutEscapes(const std::string& text) {
  std::string plain;
  const TokenSink keepText = [&plain](const Token& token) {
    if (token.kind == TokenKind::kText || token.kind == TokenKind::kControl) plain += token.raw;
  };
  EscapeTokenizer tokens;
  tokens.Feed(text, keepText);
  tokens.Finish(keepText);
  return plain;
}

int RunBbsDoor(const BbsDoorOptions& options) {
  BbsCaller caller;
  try {
    caller = ReadBbsDropFile(options.dropFile);
  } catch (const FileError& error) {
    LogHostError(options.hostDir, error.what());
    // No line is placed yet: the standard output is the caller's on most boards.
    const std::string told = std::string("\r\n") + kTroubleSentence + "\r\n";
    WriteAll(STDOUT_FILENO, told);
    return ExitStatusOf(SessionEnd::kError);
  }
  int node = 1;
  if (options.node) {
    node = *options.node;
  } else if (caller.node) {
    node = *caller.node;
  } else {
    // Two callers on one node would share its files: the sysop must hear of it.
    LogHostError(options.hostDir,
                 caller.noNode + "; the caller plays on node 1 (--node N names the node)");
  }
  PlaceCallerLine(options.hostDir, caller);
  return PlayCallerVisit(options, caller, node);
}

std::optional<RecordLock> TakeNode(const std::string& hostDir, int node) {
  return RecordLock::TryLock(JoinPath(hostDir, kNodeLockFile), node, 1);
}

int PlayCallerVisit(const BbsDoorOptions& options, const BbsCaller& caller, int node) {
  ChainGroup group;
  InstallSessionSignals();
  if (group.leads()) PassHangupToGroup(getpgrp());
  return PlayVisit(options, caller, node);
}
