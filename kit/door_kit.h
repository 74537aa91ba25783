// The door kit: every byte between a door program and its caller goes
// through here. It keeps the caller's line and the local screen, and it
// supervises the session (clock, time limit, inactivity, carrier, the
// sysop's keys) at every print and every wait.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "kit/caller_line.h"
#include "kit/session_end.h"
#include "platform/clock.h"
#include "platform/command.h"

using DoorMessages = std::array<std::string, 37>;  // message n is [n - 1]
using DoorSettings = std::array<int16_t, 20>;      // setting n is [n - 1]

// Thrown to end the program: by DoorExit and by every end the kit itself
// decides (time used up, inactivity, carrier loss, Alt-H/R/X). The program's
// main catches it and returns the end's exit status; nothing after the throw
// point runs.
struct DoorSessionEnd {
  SessionEnd end = SessionEnd::kLeft;
  int exitCode() const { return ExitStatusOf(end); }
};

class DoorKit {
 public:
  // `line` replaces the caller's line that DoorSetup would otherwise open
  // (tests pass a scripted line); nullptr means the process's own streams.
  // In local mode the given line is the local console (keyboard and screen).
  explicit DoorKit(Clock& clock, std::unique_ptr<CallerLine> line = nullptr);
  ~DoorKit();  // restores the terminal on every way out

  void DoorSetup(const DoorMessages& messages, const DoorSettings& settings, int portMode,
                 int flowControl, int interruptLine);
  void DoorSetOption(int slot, int value);
  void DoorSetText(int slot, const std::string& text);

  void DoorPrint(std::string_view text);
  void DoorPrintLine(std::string_view text);
  void DoorLocate(int row, int column);
  void DoorColor(int foreground, int background);
  void DoorClearScreen();
  std::string DoorCenter(std::string_view text);
  std::string DoorGetKey();
  void DoorInputLine(std::string_view prompt, std::string& result, int foreground, int background,
                     int maxLength);
  std::string DoorPromptKey(std::string_view prompt, std::string_view allowedKeys, int mode);
  void DoorShowFile(const std::string& fileName, int pauseOnly);
  int32_t DoorMinutesLeft();
  [[noreturn]] void DoorExit();
  // DoorExit for an end the kit decides: the same leaving, with its reason.
  [[noreturn]] void DoorExit(SessionEnd end);

  // A supervised wait of `ticks` clock ticks (18.2 a second).
  void DoorWaitTicks(int ticks);
  // Runs a child program through the command layer (with its options):
  // output is flushed and the terminal handed to the child first, and taken
  // back afterwards. It is no poll: a caller who has gone is noticed at the
  // next key wait. The result is the command layer's (the exit status).
  int DoorRunCommand(std::string_view commandLine, const CommandOptions& options = {});

 private:
  struct State;

  // Output: to the caller (and the local screen's view of it), to the local
  // screen only, and out of the buffers at a wait.
  void Emit(std::string_view bytes);
  void EmitLocal(std::string_view ansiBytes);
  void Flush();
  void DrawStatusLine();
  void ShowOnStatusRow(int row, const std::string& text);
  std::string TimeField() const;
  std::string ScrollRegion() const;

  // Supervision: every print runs CheckTime, every wait runs PollChecks.
  int64_t SecondsLeft() const;
  int32_t MinutesLeftNow() const;
  void CheckTime();
  // What a wait looks at: the clock only (tick waits), also the line and
  // the signals (file display), also inactivity (key waits).
  enum class Poll { kTimeOnly, kLine, kKeyWait };
  void PollChecks(Poll poll);
  [[noreturn]] void CarrierLoss();
  void HangUp();
  [[noreturn]] void EndSession(SessionEnd end);
  void Restore();
  void DosShell();
  void SysopKey(char letter);

  // Input: one byte after a supervised wait (kTimeoutKey once `deadlineMs` passed),
  // and whole keys decoded from it.
  int WaitByte(int64_t deadlineMs);
  int NextByte(int64_t deadlineMs);  // the byte held back first, else WaitByte
  std::string ReadKey();

  std::unique_ptr<State> state_;
};

int DoorNetworkQuery();
int DoorMultitasker();
