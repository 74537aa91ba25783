// The door kit: every byte between a door program and its caller goes
// through here. It keeps the caller's line and the local screen, and it
// supervises the session (clock, time limit, inactivity, carrier, the
// sysop's keys) at every print and every wait.
#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "command/command.h"
#include "kit/caller_line.h"
#include "kit/door_settings.h"
#include "kit/session_end.h"
#include "platform/clock.h"
#include "terminal/line_options.h"

// Thrown to end the program: by DoorExit and by every end the kit itself
// decides (time used up, inactivity, carrier loss, Alt-H/R/X). The program's
// main catches it and returns the end's exit status; nothing after the throw
// point runs.
struct DoorSessionEnd {
  SessionEnd end = SessionEnd::kLeft;
  int exitCode() const { return ExitStatusOf(end); }
};

// The PC's 16 colours; backgrounds are the first 8.
enum class PcColour : int {
  kBlack,
  kBlue,
  kGreen,
  kCyan,
  kRed,
  kMagenta,
  kBrown,
  kLightGray,
  kDarkGray,
  kLightBlue,
  kLightGreen,
  kLightCyan,
  kLightRed,
  kLightMagenta,
  kYellow,
  kWhite,
};

// The PC timer's ticks, 18.2 a second: the kit's waits and the settings'
// durations are counted in them.
using Ticks = std::chrono::duration<int64_t, std::ratio<5, 91>>;

// A file display: P pauses it; S stops it too unless it is pause-only.
enum class FileDisplay { kStopOrPause, kPauseOnly };

// An input field: its length and colours.
struct InputField {
  int length = 0;
  PcColour foreground = PcColour::kLightGray;
  PcColour background = PcColour::kBlack;
  bool upperCase = false;  // letters are entered in upper case
};

class DoorKit {
 public:
  // `line` replaces the caller's line that DoorSetup would otherwise open
  // (tests pass a scripted line); nullptr means the process's own streams.
  // In local mode the given line is the local console (keyboard and screen).
  // `options` says how the caller's line is spoken (telnet, UTF-8, or a
  // probe of the terminal at set-up): by default the environment's for the
  // process's own streams, plain CP437 for a given line.
  explicit DoorKit(Clock& clock, std::unique_ptr<CallerLine> line = nullptr,
                   std::optional<LineOptions> options = std::nullopt);
  ~DoorKit();  // restores the terminal on every way out

  // Which calls can end the session (throw DoorSessionEnd):
  //   - DoorExit, always;
  //   - once the time limit has passed: DoorPrint, DoorPrintLine and
  //     DoorMinutesLeft at once, DoorLocate, DoorColor and DoorClearScreen
  //     when their output fills the buffer and is flushed;
  //   - the waits, for inactivity, carrier loss, a hang-up signal, the time
  //     limit and (local mode) the sysop's Alt keys: DoorGetKey,
  //     DoorInputLine, DoorPromptKey, DoorShowFile; DoorWait only for the
  //     time limit and the sysop's keys, never for a caller who has gone;
  //   - DoorRunCommand, only while flushing what was sent before it.
  // DoorCenter, DoorSetOption and DoorSetText never do.

  // Copies both tables, opens the caller's line (none in local mode),
  // starts the session clock and draws the local screen. A serial line's
  // settings (RTS/CTS, carrier) come from the line itself.
  void DoorSetup(const DoorMessages& messages, const DoorSettings& settings);
  void DoorSetOption(DoorSetting setting, int value);
  void DoorSetText(DoorMessage message, const std::string& text);

  void DoorPrint(std::string_view text);
  void DoorPrintLine(std::string_view text);
  void DoorLocate(int row, int column);
  void DoorColor(PcColour foreground, PcColour background = PcColour::kBlack);
  void DoorClearScreen();
  std::string DoorCenter(std::string_view text);
  std::string DoorGetKey();
  // Shows the prompt and an empty field, and returns what the caller typed
  // before Enter.
  std::string DoorInputLine(std::string_view prompt, const InputField& field);
  // The first key typed that is one of `allowedKeys` (letters in upper case).
  std::string DoorPromptKey(std::string_view prompt, std::string_view allowedKeys);
  void DoorShowFile(const std::string& fileName, FileDisplay display = FileDisplay::kStopOrPause);
  // The caller's minutes left in the BBS session (a negative count once
  // the time is used up).
  std::chrono::minutes DoorMinutesLeft();
  [[noreturn]] void DoorExit();
  // DoorExit for an end the kit decides: the same leaving, with its reason.
  [[noreturn]] void DoorExit(SessionEnd end);

  // A supervised wait.
  void DoorWait(Ticks ticks);
  // Runs a child program through the command layer (with its options):
  // output is flushed and the terminal handed to the child first, and taken
  // back afterwards. It is no poll: a caller who has gone is noticed at the
  // next key wait. The result is the command layer's (the exit status).
  int DoorRunCommand(std::string_view commandLine, const CommandOptions& options = {});

 private:
  struct State;
  struct Output;
  struct Supervision;
  struct StatusLine;
  struct Input;

  // What a wait is for, which says what it looks at: the clock only (a tick
  // wait, also the sysop's keys in local mode), also the caller's line and
  // the hang-up signals (a file display), also inactivity (a key wait), or
  // nothing at all (the last output of a session that is ending).
  enum class Wait { kTicks, kFileDisplay, kKeyWait, kEnding };
  // How long output may wait for a line that takes none: a supervised wait
  // (carrier loss after the inactivity limit), a bounded one that never ends
  // the session (gives up on a hang-up or after that limit), or the ending's
  // (gives up after a second).
  enum class FlushMode { kSupervised, kBounded, kEnding };

  // Output: to the caller (and the local screen's view of it) in the
  // caller's mode, then as formed, to the local screen only, and out of the
  // buffer.
  void Emit(std::string_view bytes);
  void SendFormed(std::string_view bytes);
  void EmitLocal(std::string_view ansiBytes);
  void Flush(FlushMode mode);
  void DropFileRest(size_t fileEnd);
  void DrawStatusLine();
  void ShowOnStatusRow(int row, const std::string& text);
  std::string TimeField() const;
  std::string ScrollRegion() const;

  // Supervision: every print runs CheckTime, every wait runs PollChecks.
  int64_t SecondsLeftAt(int64_t ms) const;
  int32_t MinutesLeftAt(int64_t ms) const;
  int32_t MinutesLeftNow() const;
  bool TimeEventAt(int64_t ms) const;
  int64_t NextTimeEventMs() const;
  int64_t NextSupervisionMs(Wait wait) const;
  void CheckTime();
  void PollChecks(Wait wait);
  [[noreturn]] void CarrierLoss();
  void HangUp();
  [[noreturn]] void EndSession(SessionEnd end);
  void Restore();
  // EWCASINO_CHARSET=auto: asks the caller's terminal which charset it decodes.
  void ProbeCallerCharset();
  void DosShell();
  void SysopKey(char letter);
  void RestartIdleWait();

  // Input: one supervised wait on the line until `deadlineMs` (its input
  // read and decoded when the wait looks at it), and whole keys.
  CallerLine::Ready Await(int64_t deadlineMs, Wait wait, bool wantOutput);
  bool ReadsInput(Wait wait) const;
  void ReadInputByte(Wait wait);
  void TakeSysopKeys();
  std::string ReadKey();
  // Waits until a key is decoded or `deadlineMs` passes.
  bool AwaitKey(int64_t deadlineMs, Wait wait);

  const std::string& Message(DoorMessage message) const;
  int Setting(DoorSetting setting) const;
  CallerLine* Target() const;
  bool StatusShown() const;

  std::unique_ptr<State> state_;
};

int DoorNetworkQuery();
int DoorMultitasker();
