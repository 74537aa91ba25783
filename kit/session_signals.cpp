#include "kit/session_signals.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <initializer_list>

namespace {

// Signal handlers can reach only static storage; this is the whole of it.
struct SignalState {
  volatile sig_atomic_t hangup = 0;
  // The handler writes a byte here, so a poll() that began just after the
  // flag was looked at still returns at once.
  int wakeRead = -1;
  int wakeWrite = -1;
  bool installed = false;
  struct Saved {
    volatile sig_atomic_t fd = -1;
    struct termios modes;
  } saved[2];
};

SignalState& State() {
  static SignalState state;
  return state;
}

void NoteHangup(int) {
  int saved = errno;
  State().hangup = 1;
  if (State().wakeWrite >= 0) {
    char byte = 1;
    ssize_t ignored = write(State().wakeWrite, &byte, 1);
    (void)ignored;
  }
  errno = saved;
}

void RestoreAndDie(int signo) {
  for (auto& s : State().saved)
    if (s.fd >= 0) tcsetattr(s.fd, TCSANOW, &s.modes);
  signal(signo, SIG_DFL);
  raise(signo);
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
  struct sigaction fatal {};
  fatal.sa_handler = RestoreAndDie;
  sigemptyset(&fatal.sa_mask);
  for (int signo : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT})
    sigaction(signo, &fatal, nullptr);
  // A caller who has gone is seen as a failed write, not a killed process.
  signal(SIGPIPE, SIG_IGN);
}

int HangupWakeFd() {
  return State().wakeRead;
}

bool HangupSignalled() {
  return State().hangup != 0;
}

void RememberTerminalModes(int fd, const struct termios& modes) {
  for (auto& s : State().saved) {
    if (s.fd < 0 || s.fd == fd) {
      s.modes = modes;
      s.fd = fd;
      return;
    }
  }
}

void ForgetTerminalModes(int fd) {
  for (auto& s : State().saved)
    if (s.fd == fd) s.fd = -1;
}
