// Which character set the caller's terminal decodes, asked of the terminal
// itself, so that one door entry serves BBS terminals (code page 437) and
// UTF-8 terminals alike.
//
// The probe is a CR, one two-byte UTF-8 character (e acute, C3 A9) and a
// cursor position request (ESC [ 6 n). A UTF-8 terminal shows one character
// and reports column 2; a code page 437 terminal shows the two bytes as two
// characters and reports column 3, and so does a UTF-8 terminal behind a
// board that converts code page 437 for it, which is what such a caller
// needs. Any other column, or no report within a second, is code page 437.
// CR, six blanks and CR then wipe what the probe showed: the two characters
// and, on a terminal that prints escape sequences, the request's "<-[6n".
//
// Using it (the kit at the line's start, the host before its chain):
//
//     ProbeLine line;
//     line.send = [&](std::string_view bytes) { /* to the caller now */ };
//     line.nextByte = [&](int64_t untilMs) { /* a data byte, or -1 */ };
//     ProbeResult result = ProbeCharset(clock, line);
//     PutCharsetInEnvironment(result.charset);  // children need not probe again
//     // then feed result.typed to the key decoder
//
// On a raw telnet line `send` goes through TelnetCodec::Send and every byte
// read through TelnetCodec::Receive before `nextByte` gives it, so a report
// wrapped in telnet commands reads as any other.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "terminal/escape_tokens.h"

enum class Charset { kCp437, kUtf8 };

inline constexpr std::string_view kCharsetProbe = "\r\xc3\xa9\x1b[6n";
inline constexpr std::string_view kCharsetProbeWipe = "\r      \r";
inline constexpr int64_t kCharsetProbeWaitMs = 1000;

// Reads the terminal's answer out of the data bytes that follow the probe.
class CharsetAnswer {
 public:
  // One data byte; true once the cursor position report has been read.
  bool Feed(unsigned char byte);
  // The wait is over: an unfinished sequence counts as typed.
  void Finish();
  bool answered() const { return answered_; }
  Charset charset() const { return charset_; }
  // What the caller typed meanwhile, not part of the report, in order.
  const std::string& typed() const { return typed_; }

 private:
  EscapeTokenizer tokens_;
  bool answered_ = false;
  Charset charset_ = Charset::kCp437;
  std::string typed_;
};

// What the probe needs of the caller's line.
struct ProbeLine {
  // Sends bytes to the caller at once (not buffered past the call).
  std::function<void(std::string_view bytes)> send;
  // The next data byte from the caller by `untilMs` on the clock's monotonic
  // count; -1 when none came by then or the line has gone.
  std::function<int(int64_t untilMs)> nextByte;
};

struct ProbeResult {
  Charset charset = Charset::kCp437;
  std::string typed;  // keys the caller typed during the probe, for the key decoder
};

// Sends the probe, waits at most kCharsetProbeWaitMs for the report, and
// wipes the probe.
ProbeResult ProbeCharset(const Clock& clock, const ProbeLine& line);

// The environment's name of a charset: "UTF-8" or "CP437".
std::string_view CharsetName(Charset charset);
// Sets EWCASINO_CHARSET to the charset's name, for the children to inherit.
void PutCharsetInEnvironment(Charset charset);
