// The terminal core: the tokenizer and what reads with it (cursor tracker,
// UTF-8 screen, key decoder), the colour table and the telnet codec.
#include <gtest/gtest.h>

#include <array>
#include <initializer_list>
#include <string>
#include <vector>

#include "terminal/cp437.h"
#include "terminal/cursor_tracker.h"
#include "terminal/escape_tokens.h"
#include "terminal/keys.h"
#include "terminal/pc_colours.h"
#include "terminal/telnet.h"

namespace {

using namespace std::string_literals;

// Takes ints so that codes and characters can mix in one list, as in {25, 'x', 3}. The bytes are
// appended one by one, so a zero would be kept rather than end the string.
std::string Avt(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// Every token of `bytes`, fed in pieces of `piece` bytes, as "kind:raw".
std::vector<std::string> Tokens(std::string_view bytes, bool avatar, size_t piece, bool finish) {
  // Indexed by the numeric value of the token's kind, so the names must stay in the order of that
  // enum. A kind added there needs a name here, or the lookup reads past the array.
  static const char* const kNames[] = {"text", "ctl", "csi",    "ss3",   "esc",
                                       "lone", "avt", "repeat", "broken"};
  EscapeTokenizer tokens(avatar);
  std::vector<std::string> out;
  // Copies raw into a string of its own, so the result refers neither to the tokenizer nor to the
  // caller's bytes.
  TokenSink sink = [&](const Token& t) {
    out.push_back(std::string(kNames[static_cast<int>(t.kind)]) + ":" + std::string(t.raw));
  };
  // substr shortens the last piece to what is left. A piece of 0 would loop forever on non-empty
  // input.
  for (size_t at = 0; at < bytes.size(); at += piece) tokens.Feed(bytes.substr(at, piece), sink);
  if (finish) tokens.Finish(sink);
  return out;
}

// The table fixes where a token ends: a byte that cuts a sequence short is not swallowed but
// becomes a token of its own. The overlong CSI is given up after 65 bytes, ESC [ and 63 digits,
// and the other 7 digits with the m come out as text. Literals are split after \x1b where a digit
// follows, since the hex escape would take it in.
TEST(EscapeTokenizer, EveryKindWholeOrSplitByteByByte) {
  struct Case {
    const char* name;
    std::string bytes;
    bool avatar;
    std::vector<std::string> tokens;
  } cases[] = {
      {"text and controls", "ab\r\n\x03", false, {"text:ab", "ctl:\r", "ctl:\n", "ctl:\x03"}},
      {"CSI with parameters", "\x1b[1;31mX", false, {"csi:\x1b[1;31m", "text:X"}},
      {"SS3", "\x1bOP", false, {"ss3:\x1bOP"}},
      {"other ESC",
       "\x1b"
       "7",
       false,
       {"esc:\x1b"
        "7"}},
      {"ESC before a control is alone", "\x1b\r", false, {"lone:\x1b", "ctl:\r"}},
      {"ESC before a high byte is alone", "\x1b\xc4", false, {"lone:\x1b", "text:\xc4"}},
      {"CSI cut by a control", "\x1b[12\r", false, {"broken:\x1b[12", "ctl:\r"}},
      {"CSI too long",
       "\x1b[" + std::string(70, '1') + "m",
       false,
       {"broken:\x1b[" + std::string(63, '1'), "text:" + std::string(7, '1') + "m"}},
      {"AVATAR colour, locate, repeat",
       Avt({22, 1, 0x1e, 22, 8, 3, 4, 25, 'x', 3}),
       true,
       {"avt:" + Avt({22, 1, 0x1e}), "avt:" + Avt({22, 8, 3, 4}), "repeat:" + Avt({25, 'x', 3})}},
      {"22 and 25 are controls without AVATAR",
       Avt({22, 25}),
       false,
       {"ctl:" + Avt({22}), "ctl:" + Avt({25})}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(Tokens(c.bytes, c.avatar, c.bytes.size(), false), c.tokens) << c.name;
    std::vector<std::string> split = Tokens(c.bytes, c.avatar, 1, false);
    std::vector<std::string> joined;  // text runs come byte by byte when split
    for (const std::string& t : split) {
      // rfind at position 0 is a prefix test. Neighbouring text tokens are merged, "text:a" and
      // "text:b" into "text:ab"; other kinds are not, so a sequence fed byte by byte must already
      // arrive as one token.
      if (!joined.empty() && t.rfind("text:", 0) == 0 && joined.back().rfind("text:", 0) == 0)
        joined.back() += t.substr(5);
      else
        joined.push_back(t);
    }
    EXPECT_EQ(joined, c.tokens) << c.name << ", byte by byte";
  }
}

// The same pending bytes get different names: a bare ESC is lone, a CSI without its final byte is
// broken. Text is not held back, so Finish adds nothing after "ab".
TEST(EscapeTokenizer, FinishEndsAnUnfinishedSequence) {
  EXPECT_EQ(Tokens("\x1b", false, 1, true), std::vector<std::string>{"lone:\x1b"});
  EXPECT_EQ(Tokens("\x1b[1", false, 1, true), std::vector<std::string>{"broken:\x1b[1"});
  EXPECT_EQ(Tokens("ab", false, 1, true), (std::vector<std::string>{"text:a", "text:b"}));
}

// The cursor tracker and the door's mode forms read moves and clears by these.
TEST(CsiParams, TheFirstTwoNumbers) {
  const struct {
    const char* params;
    std::array<int, 2> values;
  } cases[] = {
      {"24;1", {24, 1}}, {"", {0, 0}},      {";5", {0, 5}},
      {"7", {7, 0}},     {"1;2;3", {1, 2}}, {"123456;99999", {9999, 9999}},
      {"?25", {25, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(CsiParams(c.params), c.values) << c.params;
}

TEST(CursorTracker, FollowsTextAndSequences) {
  // One tracker runs through the steps below, so each position depends on those before it. Rows
  // and columns count from 1, and the column is where the next character goes: 4 after "abc".
  CursorTracker t;
  t.Follow("abc");
  EXPECT_EQ(t.cursor().column, 4);
  t.Follow("\r\n");
  EXPECT_EQ(t.cursor().row, 2);
  EXPECT_EQ(t.cursor().column, 1);
  // The colour sequence moves nothing; X is written at column 20 and leaves the cursor at 21.
  t.Follow("\x1b[10;20H\x1b[0;32mX");
  EXPECT_EQ(t.cursor().row, 10);
  EXPECT_EQ(t.cursor().column, 21);
  t.Follow("\b\b");
  EXPECT_EQ(t.cursor().column, 19);
  t.Follow("\x1b[1");  // a sequence split over two sends
  t.Follow("2;5H");
  EXPECT_EQ(t.cursor().row, 12);
  EXPECT_EQ(t.cursor().column, 5);
  t.Follow(Avt({22, 8, 3, 4}));
  EXPECT_EQ(t.cursor().row, 3);
  EXPECT_EQ(t.cursor().column, 4);
  t.Follow("\f");
  EXPECT_EQ(t.cursor().row, 1);
  EXPECT_EQ(t.cursor().column, 1);
  t.Follow(std::string(80, 'x') + "y");  // the 81st character wraps
  EXPECT_EQ(t.cursor().row, 2);
  EXPECT_EQ(t.cursor().column, 2);
  t.Follow(std::string(40, '\n'));  // scrolling keeps the cursor on the last text row
  EXPECT_EQ(t.cursor().row, 23);
  // The sequence itself names no position, yet the tracker goes to the top, matching the home that
  // Utf8Screen adds to a clear.
  t.Follow("\x1b[2J");
  EXPECT_EQ(t.cursor().row, 1);

  CursorTracker ansi(23, false);  // bytes 22 and 25 are characters here
  // From column 1, byte 22 moves to 2, the backspace (8) returns to 1, and bytes 3 and 4 move on
  // to 3.
  ansi.Follow(Avt({22, 8, 3, 4}));
  EXPECT_EQ(ansi.cursor().row, 1);
  EXPECT_EQ(ansi.cursor().column, 3);
}

TEST(Utf8Screen, Cp437AvatarAndClears) {
  Utf8Screen t;
  EXPECT_EQ(t.Translate("\x03\x04\x05\x06"), "♥♦♣♠");
  EXPECT_EQ(t.Translate("\xc4\xb3\xdb\xb0"), "─│█░");
  EXPECT_EQ(t.Translate("a\r\nb\b\a"), "a\r\nb\b\a");
  EXPECT_EQ(t.Translate("\x1b[0;32mgreen"), "\x1b[0;32mgreen");
  EXPECT_FALSE(t.TakeCleared());
  // The attribute 0x1e has foreground 14, bright yellow (1;33), and background 1, blue (44). The
  // leading 0 drops the earlier colours first.
  EXPECT_EQ(t.Translate(Avt({22, 1, 0x1e})), "\x1b[0;1;33;44m");
  EXPECT_EQ(t.Translate(Avt({22, 8, 5})), "");  // split: the column comes next
  EXPECT_EQ(t.Translate(Avt({10})), "\x1b[5;10H");
  EXPECT_EQ(t.Translate(Avt({25, 'x', 3})), "xxx");
  EXPECT_EQ(t.Translate("\f"), "\x1b[2J\x1b[H");
  // Taking the flag also resets it, so one clear is reported once.
  EXPECT_TRUE(t.TakeCleared());
  EXPECT_FALSE(t.TakeCleared());
  EXPECT_EQ(t.Translate("\x1b[2J"), "\x1b[2J\x1b[H");
  EXPECT_TRUE(t.TakeCleared());
  // A clear that homes the cursor itself is homed once.
  EXPECT_EQ(t.Translate("\x1b[0m\x1b[2J\x1b[Hx"), "\x1b[0m\x1b[2J\x1b[Hx");
  // A position other than home does not replace the added home; both are sent.
  EXPECT_EQ(t.Translate("\x1b[2J\x1b[5;5H"), "\x1b[2J\x1b[H\x1b[5;5H");

  Utf8Screen ansiOnly(false);
  EXPECT_EQ(ansiOnly.Translate(Avt({22})), "▬");
}

TEST(Utf8Screen, OutputIsValidUtf8WhateverComesIn) {
  // All 256 byte values go in twice, with broken sequences between them, so the second run starts
  // just after an interrupted one.
  std::string every;
  for (int i = 0; i < 256; ++i) every += static_cast<char>(i);
  std::string shown = Utf8Screen().Translate(every + "\x1b[\x80\x1b\xff" + every);
  // A UTF-8 check by hand: lead bytes and the right number of continuations.
  for (size_t i = 0; i < shown.size();) {
    unsigned char c = static_cast<unsigned char>(shown[i]);
    // The high bits of the lead byte give the length: 0xe2, which begins "─", shifted right by 4
    // is 14, so 3 bytes. A stray continuation byte gives 0.
    size_t length = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    // Must be an ASSERT: with a length of 0, i would not advance and the loop would not end.
    ASSERT_NE(length, 0u) << "at " << i;
    // If the last character is cut short, the index reaches the string's terminating zero, which
    // fails the test and stops before reading further.
    for (size_t k = 1; k < length; ++k)
      ASSERT_EQ(static_cast<unsigned char>(shown[i + k]) >> 6, 2) << "at " << i;
    i += length;
  }
}

// Keys as each kind of keyboard sends them.
std::vector<std::string> Keys(std::string_view bytes, bool altKeys) {
  KeyDecoder decoder(KeyPolicy{altKeys});
  std::vector<std::string> out;
  for (char c : bytes) decoder.Feed(static_cast<unsigned char>(c));
  // Tells the decoder that no more bytes follow, which settles a held ESC as a key and a
  // half-finished sequence as none. Without it such a case would still be waiting.
  decoder.Quiet();
  Key key;
  while (decoder.Take(key)) {
    switch (key.kind) {
      case Key::Kind::kChar:
        out.push_back(std::string(1, static_cast<char>(key.code)));
        break;
      case Key::Kind::kExtended:
        out.push_back("scan" + std::to_string(key.code));
        break;
      case Key::Kind::kAlt:
        out.push_back(std::string("alt-") + static_cast<char>(key.code));
        break;
      case Key::Kind::kEscape:
        out.push_back("esc");
        break;
      case Key::Kind::kIgnored:
        out.push_back("none");
        break;
    }
  }
  return out;
}

// The same ESC x is two keys from a caller but one Alt key when altKeys is set, while ESC and a
// digit stay two keys either way it is read here. In the Enter case the explicit length 6 keeps
// the NUL in the string: CR LF, CR NUL, LF and CR make four keys.
TEST(KeyDecoder, TerminalSequencesAreOneKeyEach) {
  using V = std::vector<std::string>;
  struct Case {
    const char* name;
    std::string bytes;
    bool altKeys;
    V keys;
  } cases[] = {
      {"arrows, CSI and SS3",
       "\x1b[A\x1b[B\x1bOC\x1bOD",
       false,
       {"scan72", "scan80", "scan77", "scan75"}},
      {"PageUp and F5 with parameters", "\x1b[5~\x1b[15~", false, {"scan73", "scan63"}},
      {"Ctrl-Up names the same key", "\x1b[1;5A", false, {"scan72"}},
      {"F1 as SS3", "\x1bOP", false, {"scan59"}},
      {"an unknown sequence means nothing", "\x1b[200~x", false, {"none", "x"}},
      {"a lone ESC", "\x1b", false, {"esc"}},
      {"ESC and a letter from a caller", "\x1bx", false, {"esc", "x"}},
      {"Alt keys on the local keyboard", "\x1bx\x1b-\x1b=", true, {"alt-x", "alt--", "alt-="}},
      {"ESC and a digit on the local keyboard",
       "\x1b"
       "1",
       true,
       {"esc", "1"}},
      {"Enter as CR, LF, CR LF and CR NUL",
       std::string("\r\n\r\0\n\r", 6),
       false,
       {"\r", "\r", "\r", "\r"}},
      {"a sequence cut short names no key", "\x1b[1", false, {"none"}},
  };
  for (const Case& c : cases) EXPECT_EQ(Keys(c.bytes, c.altKeys), c.keys) << c.name;
}

TEST(KeyDecoder, WaitsForTheRestOfASequence) {
  KeyDecoder decoder;
  decoder.Feed(27);
  EXPECT_TRUE(decoder.Waiting());
  // An ESC may be a key or the start of a sequence, so nothing is offered until more bytes, or
  // Quiet, decide it.
  EXPECT_FALSE(decoder.HasKey());
  decoder.Feed('[');
  decoder.Feed('A');
  EXPECT_FALSE(decoder.Waiting());
  Key key;
  ASSERT_TRUE(decoder.Take(key));
  EXPECT_EQ(key.kind, Key::Kind::kExtended);
}

// Attribute 27 is 0x1b: foreground 11, bright cyan (1;36), on background 1, blue (44). In 0x8e the
// top bit adds blink (5), leaving background 0 (40) and foreground 14 (1;33). A dark foreground
// starts with 0, since bold would otherwise stay on.
TEST(PcColours, AttributeAndForeground) {
  EXPECT_EQ(AttributeSgr(27), "\x1b[0;1;36;44m");
  EXPECT_EQ(AttributeSgr(0x8e), "\x1b[0;1;5;33;40m");
  EXPECT_EQ(ForegroundSgr(15), "\x1b[1;37m");
  EXPECT_EQ(ForegroundSgr(1), "\x1b[0;34m");
}

// The telnet codec fed the way a client sends: what reaches a prompt, and
// what goes back.
struct TelnetRun {
  std::string data;
  std::string sent;
};

TelnetRun Telnet(std::string_view fromClient) {
  TelnetRun run;
  // The codec writes its replies into run.sent, so run has to be declared first and outlive it.
  TelnetCodec codec(run.sent);
  for (char c : fromClient) {
    unsigned char data;
    // data is left unset until Receive returns true, so it is read only then.
    if (codec.Receive(static_cast<unsigned char>(c), data)) run.data += static_cast<char>(data);
  }
  return run;
}

// Literals holding a zero byte need the s suffix, or the string would end there. Within a
// subnegotiation IAC IAC is not the end: the b after it is still dropped, and data resumes with k
// after IAC SE.
TEST(TelnetCodec, CommandsNegotiationsAndSubnegotiationsNeverReachAPrompt) {
  const std::string iac = "\xff";
  struct Case {
    const char* name;
    std::string in;
    std::string data;
  } cases[] = {
      {"CR NUL stays for the key decoder", "ab\r\0"s, "ab\r\0"s},
      {"IAC IAC is 255",
       "a\xff\xff"
       "b",
       "a\xff"
       "b"},
      {"a window size report", "B" + iac + "\xfa\x1f\x00\x50\x00\x18"s + iac + "\xf0" + "P", "BP"},
      {"WILL NAWS", iac + "\xfb\x1fx", "x"},
      {"DO TERMINAL-TYPE", iac + "\xfd\x18y", "y"},
      {"are you there, no-op, go-ahead", iac + "\xf6" + iac + "\xf1" + iac + "\xf9z", "z"},
      {"a subnegotiation holding IAC IAC",
       iac + "\xfa\x18\x00"s + "a" + iac + iac + "b" + iac + "\xf0" + "k", "k"},
  };
  for (const Case& c : cases) EXPECT_EQ(Telnet(c.in).data, c.data) << c.name;
}

// A refusal mirrors the request: WILL (0xfb) gets DONT (0xfe), and DO (0xfd) gets WONT (0xfc),
// with the option byte repeated.
TEST(TelnetCodec, RefusesOptionsItDoesNotTakeAndDoublesEvery255) {
  EXPECT_EQ(Telnet("\xff\xfb\x1f").sent, "\xff\xfe\x1f") << "WILL NAWS: DONT";
  EXPECT_EQ(Telnet("\xff\xfd\x18").sent, "\xff\xfc\x18") << "DO TTYPE: WONT";
  std::string sent;
  TelnetCodec codec(sent);
  codec.Negotiate();
  // In order: WILL ECHO, WILL SUPPRESS-GO-AHEAD, WILL BINARY and DO BINARY.
  EXPECT_EQ(sent, "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s);
  sent.clear();
  codec.Send(
      "a\xff"
      "b\r\n");
  EXPECT_EQ(sent,
            "a\xff\xff"
            "b\r\n");
  sent.clear();
  unsigned char data;
  // Uses the codec that has already negotiated, because the silence depends on its earlier offer.
  // sent was cleared so that it would show a new reply alone.
  for (char c : "\xff\xfd\x01"s) codec.Receive(static_cast<unsigned char>(c), data);
  EXPECT_EQ(sent, "") << "DO ECHO answers the door's own WILL ECHO: nothing more to say";
}

}  // namespace
