#include "kit/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <initializer_list>

#include "command/command.h"
#include "terminal/raw_mode.h"

namespace {

// Signal handlers can reach only static storage; this is the whole of it.
struct SignalState {
  volatile sig_atomic_t hangup = 0;
  // The handler writes a byte here, so a poll() that began just after the
  // flag was looked at still returns at once.
  int wakeRead = -1;
  int wakeWrite = -1;
  bool installed = false;
  volatile sig_atomic_t passOnGroup = 0;
  volatile sig_atomic_t passedHangup = 0;
  volatile sig_atomic_t passedTerm = 0;
};

SignalState& State() {
  static SignalState state;
  return state;
}

void NoteHangup(int signo) {
  int saved = errno;
  SignalState& state = State();
  state.hangup = 1;
  volatile sig_atomic_t* passed = signo == SIGHUP    ? &state.passedHangup
                                  : signo == SIGTERM ? &state.passedTerm
                                                     : nullptr;
  if (state.passOnGroup > 0 && passed != nullptr && *passed == 0) {
    *passed = 1;
    kill(-static_cast<pid_t>(state.passOnGroup), signo);
  }
  if (State().wakeWrite >= 0) {
    char byte = 1;
    ssize_t ignored = write(State().wakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

// A door whose parent has gone (the launcher killed) must not play on: the
// kernel sends SIGHUP when it goes. Started by the command layer, the door
// knows its parent's process id and checks it; started by a BBS, it takes the
// parent it has, and one that went before the request shows as a change.
void WatchParent() {
  pid_t parent = getppid();
  if (const char* expected = std::getenv(kParentVariable); expected != nullptr) {
    char* end = nullptr;
    long pid = std::strtol(expected, &end, 10);
    if (end != expected && *end == '\0' && pid > 0) parent = static_cast<pid_t>(pid);
    // The door's own children get their own from the command layer.
    unsetenv(kParentVariable);
  }
  prctl(PR_SET_PDEATHSIG, SIGHUP);
  if (getppid() != parent) NoteHangup(SIGHUP);
}

}  // namespace

void InstallSessionSignals() {
  SignalState& state = State();
  if (state.installed) return;
  state.installed = true;
  int fds[2];
  if (pipe2(fds, O_NONBLOCK | O_CLOEXEC) == 0) {
    state.wakeRead = fds[0];
    state.wakeWrite = fds[1];
  }
  struct sigaction note {};
  note.sa_handler = NoteHangup;
  sigemptyset(&note.sa_mask);
  note.sa_flags = 0;  // no SA_RESTART: a blocked poll() returns at once
  for (int signo : {SIGHUP, SIGTERM, SIGINT}) sigaction(signo, &note, nullptr);
  RestoreTerminalsOnFatalSignals();
  // A caller who has gone is seen as a failed write, not a killed process.
  signal(SIGPIPE, SIG_IGN);
  WatchParent();
}

void PassHangupToGroup(pid_t group) {
  State().passOnGroup = static_cast<sig_atomic_t>(group);
}

int HangupWakeFd() {
  return State().wakeRead;
}

bool HangupSignalled() {
  return State().hangup != 0;
}
