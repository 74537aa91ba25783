// The terminal's key-at-a-time mode, held for as long as a program reads
// keys and given back on every way out: the destructor, a child program
// (Suspend/Resume) and a fatal signal all put the saved modes back.
#pragma once

#include <termios.h>

#include <initializer_list>
#include <string_view>

struct RawModePolicy {
  // ISIG stays: Ctrl-C and Ctrl-\ still signal the program (a sysop's tool);
  // otherwise they are bytes like any other (a caller's line).
  bool keepSignals = false;
  // OPOST stays: a bare LF still starts a new line.
  bool keepOutputProcessing = false;
  // RTS/CTS flow control, for a serial line.
  bool hardwareFlow = false;
};

class RawMode {
 public:
  // Nothing happens when `fd` is no terminal. `restoreText` (at most 31
  // bytes) goes to `textFd` when a signal restores the modes, to leave the
  // screen readable (colours reset, scroll region back).
  RawMode(int fd, RawModePolicy policy, std::string_view restoreText = "", int textFd = -1);
  ~RawMode();
  RawMode(const RawMode&) = delete;
  RawMode& operator=(const RawMode&) = delete;

  bool IsTerminal() const { return terminal_; }
  const struct termios& saved() const { return saved_; }
  // The saved modes back (for a child program, or for good), and raw again.
  void Suspend();
  void Resume();

 private:
  int fd_;
  RawModePolicy policy_;
  bool terminal_ = false;
  bool raw_ = false;
  int slot_ = -1;
  struct termios saved_ {};
};

// Each of `signals` restores every terminal a RawMode holds raw, writes its
// restore text and then ends the program as the signal would have. A signal
// the program was started with ignored stays ignored.
void RestoreTerminalsOnSignals(std::initializer_list<int> signals);
// The same for the signals that end a program at once or with a core
// (SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGQUIT).
void RestoreTerminalsOnFatalSignals();
