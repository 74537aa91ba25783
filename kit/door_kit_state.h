// The door kit's state, shared by the files of its sections (output,
// supervision, input and the operations). Only the kit includes it.
#pragma once

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "kit/door_kit.h"
#include "kit/mode_form.h"
#include "kit/render.h"
#include "terminal/cp437.h"
#include "terminal/keys.h"
#include "terminal/telnet.h"

namespace door_kit_detail {

constexpr int kLocalEscapeGapMs = 50;      // ESC and its letter come this close on a keyboard
constexpr int kRemoteEscapeGapMs = 250;    // a key's sequence comes whole over a network
constexpr size_t kFlushAt = 16384;         // a long send goes out in pieces of this size
constexpr int64_t kEndingGiveUpMs = 1000;  // the last output of a session waits no longer
constexpr int64_t kCarrierPollMs = 1000;   // a serial line's DCD is looked at this often
constexpr int64_t kNever = INT64_MAX;
constexpr int kTimeFieldColumn = 72;
constexpr int kTimeFieldWidth = 9;
constexpr char kCr = '\r';

inline std::string Fit(std::string_view text, size_t width) {
  std::string out(text.substr(0, std::min(text.size(), width)));
  out.resize(width, ' ');
  return out;
}

inline char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace door_kit_detail

// What goes to the caller's line (remote mode) or the local screen (local
// mode): the caller's terminal mode, colours and cursor as the kit believes
// them, and the bytes not yet written.
struct DoorKit::Output {
  TerminalMode mode = TerminalMode::kAnsi;
  Attribute color;
  ModeForm form;  // the bytes in the mode's form, and where the cursor stands
  // The local screen, and a UTF-8 caller, see code page 437 as UTF-8.
  std::optional<Utf8Screen> utf8;
  std::string pending;
  size_t sent = 0;  // bytes of `pending` already written
  bool flushing = false;
  bool holdBack = false;  // a file display writes its own pieces
  size_t fileEnd = 0;     // where the file being displayed ends in `pending`
  // Since when the line has taken nothing (-1: it takes what it is given),
  // shared by every wait for the line, nested ones included.
  int64_t stalledSinceMs = -1;
};

// The session clock, the time limit, inactivity and the carrier.
struct DoorKit::Supervision {
  int64_t startTicks = 0;
  int64_t grantedTicks = 0;
  bool timeWarned = false;
  int64_t idleSinceMs = 0;
  bool idleWarned = false;
  bool inputEnded = false;  // the line (or console) has ended; acted on at a key wait
  bool checking = false;    // PollChecks is running (its own output waits check nothing)
};

// The local screen's status line (rows 24 and 25): what its time field shows.
struct DoorKit::StatusLine {
  std::string shownTimeField;
};

// Keys from the caller's line or the local keyboard.
struct DoorKit::Input {
  KeyDecoder keys;
  int escapeGapMs = door_kit_detail::kRemoteEscapeGapMs;
  int64_t lastByteMs = 0;
};

struct DoorKit::State {
  State(Clock& c, std::unique_ptr<CallerLine> l, std::optional<LineOptions> o)
      : clock(c), given(std::move(l)) {
    options = o ? *o : given ? LineOptions{} : LineOptionsFromEnvironment();
  }

  Clock& clock;
  std::unique_ptr<CallerLine> given;
  LineOptions options;
  // The caller's line (none in local mode) and the local console (none in
  // remote mode); input and output go through the one that is open.
  std::unique_ptr<CallerLine> line;
  std::unique_ptr<CallerLine> console;
  std::unique_ptr<TelnetCodec> telnet;  // a raw telnet connection's protocol
  bool setUp = false;
  bool restored = false;
  bool ended = false;
  bool local = true;

  DoorMessages messages;
  DoorSettings settings{};
  Output out;
  Supervision watch;
  StatusLine status;
  Input in;
};
