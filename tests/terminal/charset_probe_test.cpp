// The charset probe against terminals at the far end of a line: what each
// kind reports, how long the probe waits, and that the caller is left with
// a clean line.
#include "terminal/charset_probe.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>

#include "platform/clock.h"
#include "terminal/cp437.h"
#include "terminal/telnet.h"

namespace {

using namespace std::string_literals;

// A terminal's first row: it shows what it is sent and answers a cursor
// position request after `answersAfterMs`.
struct Terminal {
  bool utf8 = false;             // decodes UTF-8; otherwise one character per byte
  bool ansi = true;              // reads escape sequences; otherwise prints them
  bool behindConverter = false;  // a board between turns code page 437 into UTF-8
  int64_t answersAfterMs = 30;   // -1: never answers
  std::string wrapAnswer;        // telnet bytes put in the middle of the report

  std::string row = std::string(80, ' ');
  int column = 1;
  std::string answer;

  void Show(std::string_view bytes) {
    std::string converted;
    if (behindConverter) bytes = converted = Utf8Screen().Translate(bytes);
    for (size_t i = 0; i < bytes.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(bytes[i]);
      if (c == '\r') {
        column = 1;
      } else if (ansi && bytes.substr(i, 4) == "\x1b[6n") {
        answer = "\x1b[1;" + std::to_string(column) + "R";
        if (!wrapAnswer.empty()) answer.insert(3, wrapAnswer);
        i += 3;
      } else if (!(utf8 && (c & 0xc0) == 0x80)) {
        row[static_cast<size_t>(column - 1)] = c == ' ' ? ' ' : '#';
        ++column;
      }
    }
  }
};

struct Outcome {
  ProbeResult result;
  int64_t waitedMs = 0;
  Terminal terminal;
};

// Runs the probe with the terminal's answer (after `typedFirst`, keys the
// caller types as the probe goes out) arriving on a manual clock, through a
// telnet codec when `telnet`.
Outcome Probe(Terminal terminal, bool telnet = false, const std::string& typedFirst = "") {
  ManualClock clock;
  std::string toLine;
  TelnetCodec codec(toLine);
  std::deque<std::pair<int64_t, char>> incoming;
  ProbeLine line;
  line.send = [&](std::string_view bytes) {
    if (telnet) {
      codec.Send(bytes);
      terminal.Show(toLine);
      toLine.clear();
    } else {
      terminal.Show(bytes);
    }
    if (terminal.answer.empty()) return;
    for (char c : typedFirst) incoming.push_back({clock.MonotonicMs(), c});
    if (terminal.answersAfterMs >= 0)
      for (char c : terminal.answer)
        incoming.push_back({clock.MonotonicMs() + terminal.answersAfterMs, c});
    terminal.answer.clear();
  };
  line.nextByte = [&](int64_t untilMs) {
    while (!incoming.empty() && incoming.front().first <= untilMs) {
      clock.Advance(std::max<int64_t>(incoming.front().first - clock.MonotonicMs(), 0));
      unsigned char byte = static_cast<unsigned char>(incoming.front().second);
      incoming.pop_front();
      if (!telnet || codec.Receive(byte, byte)) return static_cast<int>(byte);
    }
    clock.Advance(std::max<int64_t>(untilMs - clock.MonotonicMs(), 0));
    return -1;
  };
  int64_t start = clock.MonotonicMs();
  Outcome outcome;
  outcome.result = ProbeCharset(clock, line);
  outcome.waitedMs = clock.MonotonicMs() - start;
  outcome.terminal = terminal;
  return outcome;
}

TEST(CharsetProbe, TheColumnReportedTellsTheCharset) {
  Terminal utf8;
  utf8.utf8 = true;
  Terminal cp437;
  Terminal converted = utf8;
  converted.behindConverter = true;
  Terminal slowUtf8 = utf8;
  slowUtf8.answersAfterMs = 999;
  Terminal silent = utf8;
  silent.answersAfterMs = -1;
  Terminal late = utf8;
  late.answersAfterMs = 1001;
  Terminal dumb;
  dumb.ansi = false;
  struct Case {
    const char* name;
    Terminal terminal;
    Charset charset;
    int64_t waitedMs;
  } cases[] = {
      {"a UTF-8 terminal shows one character", utf8, Charset::kUtf8, 30},
      {"a code page 437 terminal shows two", cp437, Charset::kCp437, 30},
      {"a board that converts code page 437 answers as code page 437", converted, Charset::kCp437,
       30},
      {"an answer just within the second", slowUtf8, Charset::kUtf8, 999},
      {"no answer", silent, Charset::kCp437, kCharsetProbeWaitMs},
      {"an answer after the second", late, Charset::kCp437, kCharsetProbeWaitMs},
      {"a terminal that prints escape sequences", dumb, Charset::kCp437, kCharsetProbeWaitMs},
  };
  for (const Case& c : cases) {
    Outcome o = Probe(c.terminal);
    EXPECT_EQ(o.result.charset, c.charset) << c.name;
    EXPECT_EQ(o.waitedMs, c.waitedMs) << c.name;
    EXPECT_EQ(o.result.typed, "") << c.name;
    // Nothing of the probe stays on the caller's screen.
    EXPECT_EQ(o.terminal.row, std::string(80, ' ')) << c.name;
    EXPECT_EQ(o.terminal.column, 1) << c.name;
  }
}

TEST(CharsetProbe, ATelnetWrappedAnswerReadsAsAnyOther) {
  Terminal utf8;
  utf8.utf8 = true;
  // WILL NAWS and a window size subnegotiation in the middle of the report.
  utf8.wrapAnswer = "\xff\xfb\x1f\xff\xfa\x1f\x00\x50\x00\x18\xff\xf0"s;
  Outcome o = Probe(utf8, true);
  EXPECT_EQ(o.result.charset, Charset::kUtf8);
  EXPECT_EQ(o.result.typed, "");
  EXPECT_EQ(o.waitedMs, 30);
}

TEST(CharsetProbe, KeysTypedDuringTheProbeAreKeptForThePrompt) {
  Terminal cp437;
  // Letters, Enter and a cursor key before the report; the cursor key is a
  // CSI sequence too, but no report.
  Outcome o = Probe(cp437, false, "ab\r\x1b[A");
  EXPECT_EQ(o.result.charset, Charset::kCp437);
  EXPECT_EQ(o.result.typed, "ab\r\x1b[A");
  // Without a report, a key cut off by the second's end is kept as it came.
  Terminal silent;
  silent.answersAfterMs = -1;
  o = Probe(silent, false, "x\x1b[");
  EXPECT_EQ(o.result.typed, "x\x1b[");
}

TEST(CharsetProbe, OnlyColumnTwoIsUtf8) {
  struct Case {
    std::string report;
    bool answered;
    Charset charset;
  } cases[] = {
      {"\x1b[1;2R", true, Charset::kUtf8},
      {"\x1b[24;2R", true, Charset::kUtf8},
      {"\x1b[1;3R", true, Charset::kCp437},
      {"\x1b[1;12R", true, Charset::kCp437},
      {"\x1b[2R", true, Charset::kCp437},
      {"\x1b[1;R", true, Charset::kCp437},
      {"\x1b[1;99999999999R", true, Charset::kCp437},
      {"\x1b[1;2H", false, Charset::kCp437},
  };
  for (const Case& c : cases) {
    CharsetAnswer answer;
    for (char ch : c.report) answer.Feed(static_cast<unsigned char>(ch));
    EXPECT_EQ(answer.answered(), c.answered) << c.report.substr(1);
    EXPECT_EQ(answer.charset(), c.charset) << c.report.substr(1);
  }
}

}  // namespace
