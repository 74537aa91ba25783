#include "host/front_door.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>

#include "door/bbs_drop_file.h"
#include "host/characters.h"
#include "host/host_log.h"
#include "host/passwords.h"
#include "kit/session_signals.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "terminal/charset_probe.h"
#include "terminal/line_options.h"

namespace {

// A caller of the front door has the same time as a caller the demo's
// BBS drop files give: an hour a call.
constexpr int kMinutesPerCall = 60;
// No caller types a name or a password this long; what is typed beyond is
// not taken (a longer name is still refused for its length).
constexpr size_t kLongestEntry = 200;
// How long the line is given to take the last words before the call ends.
constexpr int kGoodbyeMs = 2000;

const char kEndOfCall[] = "Goodbye.\r\n";

// What the caller typed at a prompt, or how the call ended instead.
struct Entry {
  std::string text;
  std::optional<SessionEnd> end;
};

// One line typed by `deadlineMs`; each character is echoed, or nothing
// is shown of it (`echo` false), and Backspace takes the last one back.
// Control characters are taken for nothing.
Entry ReadEntry(HostLine& line, int64_t deadlineMs, bool echo) {
  Entry entry;
  for (;;) {
    MenuKey typed = line.WaitMenuKey(deadlineMs);
    if (typed.end) {
      entry.end = typed.end;
      return entry;
    }
    const unsigned char key = static_cast<unsigned char>(typed.key);
    if (key == '\r') return entry;
    if (key == 8 || key == 127) {
      if (entry.text.empty()) continue;
      entry.text.pop_back();
      if (echo) line.Send("\b \b");
    } else if (key >= 32 && entry.text.size() < kLongestEntry) {
      entry.text += static_cast<char>(key);
      if (echo) line.Send(std::string(1, static_cast<char>(key)));
    }
  }
}

// A Y or an N by `deadlineMs`, shown as typed.
struct Answer {
  bool yes = false;
  std::optional<SessionEnd> end;
};
Answer AskYesNo(HostLine& line, int64_t deadlineMs) {
  for (;;) {
    MenuKey typed = line.WaitMenuKey(deadlineMs);
    if (typed.end) return {false, typed.end};
    if (typed.key == 'y' || typed.key == 'Y' || typed.key == 'n' || typed.key == 'N') {
      line.Send(std::string(1, typed.key) + "\r\n");
      return {typed.key == 'y' || typed.key == 'Y', std::nullopt};
    }
  }
}

// The login's state: the line, the deadline and what ends the call.
struct LoginDesk {
  HostLine& line;
  const std::string& hostDir;
  int64_t deadlineMs;
};

Login Ended(SessionEnd end, std::string failure) {
  return {"", end, std::move(failure)};
}

// How a login that could not finish ended, for the caller and the log.
Login LineEnded(HostLine& line, SessionEnd end) {
  if (end == SessionEnd::kCarrier) return Ended(end, "the line closed before a login");
  line.Send(std::string("\r\nYou took too long to log in. ") + kEndOfCall);
  return Ended(end, "no login within " + IntText(kLoginMs / 1000) + " seconds");
}

// The password of a character made here; nothing when it was given, else
// how the call ends.
std::optional<Login> CheckPassword(LoginDesk& desk, const std::string& name,
                                   const std::string& hash) {
  for (int tries = 1;; ++tries) {
    desk.line.Send("Password: ");
    Entry typed = ReadEntry(desk.line, desk.deadlineMs, false);
    if (typed.end) return LineEnded(desk.line, *typed.end);
    if (PasswordMatches(typed.text, hash)) {
      desk.line.Send("\r\n");
      return std::nullopt;
    }
    if (tries == kPasswordTries) {
      desk.line.Send(std::string("\r\nWrong password. ") + kEndOfCall);
      return Ended(SessionEnd::kLeft, IntText(kPasswordTries) + " wrong passwords for " + name);
    }
    desk.line.Send("\r\nWrong password.\r\n");
  }
}

// A new password, typed twice alike: its hash, or how the call ends.
struct NewPassword {
  std::string hash;
  std::optional<Login> ended;
};
NewPassword ChoosePassword(LoginDesk& desk) {
  for (;;) {
    desk.line.Send("Choose a password: ");
    Entry first = ReadEntry(desk.line, desk.deadlineMs, false);
    if (first.end) return {"", LineEnded(desk.line, *first.end)};
    if (first.text.empty()) {
      desk.line.Send("\r\nA password may not be empty.\r\n");
      continue;
    }
    desk.line.Send("\r\nType it again: ");
    Entry second = ReadEntry(desk.line, desk.deadlineMs, false);
    if (second.end) return {"", LineEnded(desk.line, *second.end)};
    desk.line.Send("\r\n");
    if (second.text == first.text) return {HashPassword(first.text), std::nullopt};
    desk.line.Send("The two passwords differ.\r\n");
  }
}

}  // namespace

std::string PeerAddress(int fd) {
  sockaddr_storage address{};
  socklen_t size = sizeof address;
  if (getpeername(fd, reinterpret_cast<sockaddr*>(&address), &size) != 0) return "local";
  char text[INET6_ADDRSTRLEN] = "";
  if (address.ss_family == AF_INET) {
    const auto* v4 = reinterpret_cast<const sockaddr_in*>(&address);
    inet_ntop(AF_INET, &v4->sin_addr, text, sizeof text);
    return std::string(text) + ":" + IntText(ntohs(v4->sin_port));
  }
  if (address.ss_family == AF_INET6) {
    const auto* v6 = reinterpret_cast<const sockaddr_in6*>(&address);
    // A socket listening on both (systemd's default) sees IPv4 callers as
    // ::ffff:a.b.c.d; the log shows them as the IPv4 callers they are.
    if (IN6_IS_ADDR_V4MAPPED(&v6->sin6_addr)) {
      inet_ntop(AF_INET, &v6->sin6_addr.s6_addr[12], text, sizeof text);
      return std::string(text) + ":" + IntText(ntohs(v6->sin6_port));
    }
    inet_ntop(AF_INET6, &v6->sin6_addr, text, sizeof text);
    return "[" + std::string(text) + "]:" + IntText(ntohs(v6->sin6_port));
  }
  return "local";
}

NodeTaking TakeFreeNode(const std::string& hostDir, int nodes) {
  NodeTaking taking;
  for (int node = 1; node <= nodes; ++node) {
    taking.hold = TakeNode(hostDir, node);
    if (taking.hold) {
      taking.node = node;
      break;
    }
  }
  return taking;
}

Charset AskCallersCharset(HostLine& line, Clock& clock) {
  ProbeLine probe;
  probe.send = [&line](std::string_view bytes) { line.Send(std::string(bytes)); };
  probe.nextByte = [&line](int64_t untilMs) {
    const int byte = line.NextByte(untilMs);
    return byte < 0 ? -1 : byte;
  };
  // Keys typed before the answer are dropped: the login's first prompt
  // comes after it.
  return ProbeCharset(clock, probe).charset;
}

Login LogIn(HostLine& line, Clock& clock, const std::string& hostDir) {
  LoginDesk desk{line, hostDir, clock.MonotonicMs() + kLoginMs};
  line.Send("Welcome to Wyrmhold.\r\n");
  for (;;) {
    line.Send("\r\nName: ");
    Entry typed = ReadEntry(line, desk.deadlineMs, true);
    if (typed.end) return LineEnded(line, *typed.end);
    line.Send("\r\n");
    const std::string name = CharacterName(typed.text);
    if (name.empty()) continue;
    const std::string refusal = NameRefusal(name);
    if (!refusal.empty()) {
      line.Send(refusal + "\r\n");
      continue;
    }
    if (std::optional<std::string> hash = StoredPasswordHash(hostDir, name)) {
      if (std::optional<Login> ended = CheckPassword(desk, name, *hash)) return *ended;
      return {name, std::nullopt, ""};
    }
    if (FindCharacter(hostDir, name)) {
      line.Send("That name belongs to a character of a BBS. Please choose another.\r\n");
      continue;
    }
    line.Send("There is no character called " + name + ". Create it (Y/N)? ");
    Answer create = AskYesNo(line, desk.deadlineMs);
    if (create.end) return LineEnded(line, *create.end);
    if (!create.yes) continue;
    NewPassword chosen = ChoosePassword(desk);
    if (chosen.ended) return *chosen.ended;
    // Another caller may have taken the name meanwhile; the file decides.
    if (FindCharacter(hostDir, name) || !AddPassword(hostDir, name, chosen.hash)) {
      line.Send("That name was taken just now. Please choose another.\r\n");
      continue;
    }
    return {name, std::nullopt, ""};
  }
}

namespace {

// The host's and the chain's errors must never reach the caller: inetd
// hands the connection over as standard error too.
void KeepErrorsOffTheLine() {
  struct stat err, in;
  if (fstat(STDERR_FILENO, &err) != 0 || fstat(STDIN_FILENO, &in) != 0) return;
  if (err.st_dev != in.st_dev || err.st_ino != in.st_ino) return;
  const int null = open("/dev/null", O_WRONLY | O_CLOEXEC);
  if (null < 0) return;
  dup2(null, STDERR_FILENO);
  close(null);
}

// Ends the call so that the last words reach the caller: a socket is shut
// for writing and read to its end (a socket closed with unread input would
// be reset, and the caller's client could lose what it had not yet shown).
void HangUpGently(Clock& clock) {
  if (shutdown(STDOUT_FILENO, SHUT_WR) != 0) return;
  const int64_t untilMs = clock.MonotonicMs() + kGoodbyeMs;
  char buffer[512];
  for (int64_t now = clock.MonotonicMs(); now < untilMs; now = clock.MonotonicMs()) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(untilMs - now)) <= 0) return;
    if (read(STDIN_FILENO, buffer, sizeof buffer) <= 0) return;
  }
}

// The caller's character set, as the chain is to speak it: the terminal's
// answer unless the sysop set one.
void SettleCharset(HostLine& line, Clock& clock) {
  const char* set = std::getenv("EWCASINO_CHARSET");
  if (set != nullptr && *set != '\0' && !LineOptionsFromEnvironment().probeCharset) return;
  PutCharsetInEnvironment(AskCallersCharset(line, clock));
}

std::string FailureLine(const std::string& peer, const std::string& what) {
  return "front door, caller at " + peer + ": " + what;
}

int PlayCall(const FrontDoorOptions& options, const std::string& peer) {
  Clock& clock = SystemClock();
  NodeTaking node = TakeFreeNode(options.hostDir, options.nodes);
  if (!node.hold) {
    WriteAll(STDOUT_FILENO,
             "All " + IntText(options.nodes) + " nodes are busy. Please call again later.\r\n");
    LogHostError(options.hostDir, FailureLine(peer, "all nodes are busy"));
    HangUpGently(clock);
    return ExitStatusOf(SessionEnd::kBusy);
  }
  std::string name;
  {
    std::unique_ptr<CallerLine> stream = OpenStreamLine(STDIN_FILENO, STDOUT_FILENO, "\x1b[0m");
    LineOptions plain = LineOptionsFromEnvironment();
    plain.utf8 = false;  // the login's texts are plain ASCII
    HostLine line(*stream, clock, plain, true);
    SettleCharset(line, clock);
    Login login = LogIn(line, clock, options.hostDir);
    if (login.end) {
      LogHostError(options.hostDir, FailureLine(peer, login.failure));
      if (*login.end != SessionEnd::kCarrier) HangUpGently(clock);
      return ExitStatusOf(*login.end);
    }
    name = login.name;
  }
  BbsDoorOptions visit;
  visit.hostDir = options.hostDir;
  visit.frontDoor = true;
  BbsCaller caller;
  caller.name = name;
  caller.realName = name;
  caller.graphics = TerminalMode::kAnsi;
  caller.minutesLeft = kMinutesPerCall;
  caller.node = node.node;
  caller.line = CallerLineKind::kStreams;
  return PlayCallerVisit(visit, caller, node.node);
}

}  // namespace

int RunFrontDoor(const FrontDoorOptions& options) {
  const std::string peer = PeerAddress(STDIN_FILENO);
  KeepErrorsOffTheLine();
  if (options.telnet) {
    setenv("EWCASINO_TELNET", "1", 1);
  } else {
    unsetenv("EWCASINO_TELNET");
  }
  InstallSessionSignals();
  try {
    return PlayCall(options, peer);
  } catch (const FileError& error) {
    LogHostError(options.hostDir, FailureLine(peer, error.what()));
    WriteAll(STDOUT_FILENO, std::string("\r\n") + kTroubleSentence + "\r\n");
    HangUpGently(SystemClock());
    return ExitStatusOf(SessionEnd::kError);
  }
}
