/*
 * Switches a terminal between its saved modes and raw ones, and keeps a copy of the saved modes
 * where a signal handler can reach it. Each RawMode on a terminal takes a slot in savedTerminals
 * if one is free; Resume and Suspend mark the slot active or inactive through its fd. The handler
 * restores the active slots and then lets the signal end the program.
 */
#include "terminal/raw_mode.h"

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

namespace {

// What a signal handler restores; handlers reach only static storage.
struct Saved {
  bool used = false;              // held by a RawMode
  volatile sig_atomic_t fd = -1;  // restored by a signal while not -1 (raw now)
  int textFd = -1;
  struct termios modes {};
  char text[32] = {};
  size_t textLength = 0;
};
Saved savedTerminals[4];

void RestoreAndDie(int signo) {
  for (Saved& s : savedTerminals) {
    if (s.fd < 0) continue;
    tcsetattr(s.fd, TCSANOW, &s.modes);
    if (s.textFd >= 0 && s.textLength > 0) {
      ssize_t ignored = write(s.textFd, s.text, s.textLength);
      (void)ignored;
    }
  }
  // The signal is blocked while its handler runs, so the raised one is delivered on return and
  // ends the program by the default action.
  signal(signo, SIG_DFL);
  raise(signo);
}

int Remember(const struct termios& modes, std::string_view text, int textFd) {
  for (int i = 0; i < static_cast<int>(std::size(savedTerminals)); ++i) {
    Saved& s = savedTerminals[i];
    if (s.used) continue;
    s.used = true;
    s.modes = modes;
    s.textFd = textFd;
    s.textLength = std::min(text.size(), sizeof s.text - 1);
    std::memcpy(s.text, text.data(), s.textLength);
    return i;
  }
  // With all four slots taken the RawMode still works, but a signal will not restore its terminal.
  return -1;
}

}  // namespace

RawMode::RawMode(int fd, RawModePolicy policy, std::string_view restoreText, int textFd)
    : fd_(fd), policy_(policy) {
  terminal_ = isatty(fd_) && tcgetattr(fd_, &saved_) == 0;
  if (terminal_) slot_ = Remember(saved_, restoreText, textFd);
  Resume();
}

RawMode::~RawMode() {
  Suspend();
  if (slot_ >= 0) savedTerminals[slot_].used = false;
}

void RawMode::Suspend() {
  if (!terminal_ || !raw_) return;
  // The modes go back before the slot is marked inactive, so a signal in between merely restores
  // them twice.
  tcsetattr(fd_, TCSADRAIN, &saved_);
  if (slot_ >= 0) savedTerminals[slot_].fd = -1;
  raw_ = false;
}

void RawMode::Resume() {
  if (!terminal_ || raw_) return;
  // Starting from the saved modes keeps every setting not changed below.
  struct termios raw = saved_;
  raw.c_iflag &= ~static_cast<tcflag_t>(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL |
                                        IXON | IXOFF);
  raw.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL | ICANON | IEXTEN);
  if (!policy_.keepSignals) raw.c_lflag &= ~static_cast<tcflag_t>(ISIG);
  if (!policy_.keepOutputProcessing) raw.c_oflag &= ~static_cast<tcflag_t>(OPOST);
  raw.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB);
  raw.c_cflag |= CS8;
  if (policy_.hardwareFlow) raw.c_cflag |= CRTSCTS;
  // A read waits for one byte and returns as soon as it has it.
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  // A program stopped with Ctrl-Z would leave the terminal raw behind it.
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;
  // Marked before the switch, so a signal can never find the terminal raw and its slot inactive.
  if (slot_ >= 0) savedTerminals[slot_].fd = fd_;
  tcsetattr(fd_, TCSADRAIN, &raw);
  raw_ = true;
}

void RestoreTerminalsOnSignals(std::initializer_list<int> signals) {
  struct sigaction restore {};
  restore.sa_handler = RestoreAndDie;
  sigemptyset(&restore.sa_mask);
  for (int signo : signals) {
    struct sigaction before {};
    sigaction(signo, nullptr, &before);
    // Keeps a program started under nohup, for one, from dying of a hangup.
    if (before.sa_handler == SIG_IGN) continue;
    sigaction(signo, &restore, nullptr);
  }
}

void RestoreTerminalsOnFatalSignals() {
  RestoreTerminalsOnSignals({SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT});
}
