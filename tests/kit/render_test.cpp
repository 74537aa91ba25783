// The bytes of each terminal mode, and the local screen's view of them.
#include "kit/render.h"

#include <gtest/gtest.h>

#include "kit/mode_form.h"

namespace {

// Takes the bytes as numbers because a hex escape in a string literal swallows every hex digit
// that follows it, so bytes next to each other could merge.
std::string Avt(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

// `from` is the attribute in force before the change; `expected` holds only the bytes needed to
// get from there to the new pair.
struct ColorCase {
  TerminalMode mode;
  Attribute from;
  int foreground;
  int background;
  std::string expected;
};

TEST(ColorBytes, SendsOnlyWhatChanged) {
  // Colour numbers have red as 4 and blue as 1, while ANSI has them the other way round, so
  // background 4 goes out as 41. Foregrounds from 8 up add the bold code: 14 is 8 + 6, sent as 1
  // and 33. From 10 to 12 bold is already on, so 31 is enough; leaving bold takes a full reset.
  // Avatar packs both into one byte: background 1 and foreground 14 give 0x1e.
  const ColorCase cases[] = {
      {TerminalMode::kAnsi, {7, 0}, 7, 0, ""},
      {TerminalMode::kAnsi, {7, 0}, 2, 0, "\x1b[32m"},
      {TerminalMode::kAnsi, {7, 0}, 15, 0, "\x1b[1m\x1b[37m"},
      {TerminalMode::kAnsi, {7, 0}, 14, 1, "\x1b[1m\x1b[33m\x1b[44m"},
      {TerminalMode::kAnsi, {15, 0}, 7, 0, "\x1b[0m\x1b[37m"},
      {TerminalMode::kAnsi, {10, 0}, 12, 0, "\x1b[31m"},
      {TerminalMode::kAnsi, {2, 0}, 2, 4, "\x1b[41m"},
      {TerminalMode::kAnsi, {1, 3}, 0, 3, "\x1b[30m"},
      // "\e[0m" also blackens the background, so a kept blue one goes out again.
      {TerminalMode::kAnsi, {14, 1}, 6, 1, "\x1b[0m\x1b[33m\x1b[44m"},
      {TerminalMode::kAvatar, {7, 0}, 7, 0, ""},
      {TerminalMode::kAvatar, {7, 0}, 14, 1, Avt({22, 1, 0x1e})},
      {TerminalMode::kAvatar, {14, 1}, 14, 2, Avt({22, 1, 0x2e})},
      {TerminalMode::kPlain, {7, 0}, 14, 1, ""},
  };
  for (const ColorCase& c : cases) {
    // A copy, since ColorBytes updates the attribute it is given. The new pair must be stored even
    // in plain mode, where no bytes go out.
    Attribute current = c.from;
    EXPECT_EQ(ColorBytes(c.mode, current, c.foreground, c.background), c.expected)
        << c.from.foreground << "/" << c.from.background << " -> " << c.foreground << "/"
        << c.background;
    EXPECT_EQ(current.foreground, c.foreground);
    EXPECT_EQ(current.background, c.background);
  }
}

// Plain mode can only move forward: a CR LF for each row down, which restarts at column 1, then
// target minus start plus one spaces. From column 4 to 10 that is 7 spaces; a row further up gives
// nothing.
TEST(LocateBytes, EachMode) {
  struct Case {
    TerminalMode mode;
    Cursor cursor;
    int row, column;
    std::string expected;
  } cases[] = {
      {TerminalMode::kAnsi, {1, 1}, 5, 10, "\x1b[5;10H"},
      {TerminalMode::kAvatar, {1, 1}, 5, 10, Avt({22, 8, 5, 10})},
      {TerminalMode::kPlain, {1, 1}, 3, 5, "\r\n\r\n     "},
      {TerminalMode::kPlain, {3, 4}, 3, 10, "       "},
      {TerminalMode::kPlain, {2, 1}, 2, 1, " "},
      {TerminalMode::kPlain, {5, 20}, 3, 10, ""},
      {TerminalMode::kPlain, {5, 20}, 6, 1, "\r\n "},
  };
  for (const Case& c : cases)
    EXPECT_EQ(LocateBytes(c.mode, c.cursor, c.row, c.column), c.expected)
        << c.cursor.row << "," << c.cursor.column << " -> " << c.row << "," << c.column;
}

// ANSI skips (80 - width) / 2 - 1 columns, so width 20 gives 29 and width 80 gives no prefix.
// Avatar names the column itself, 30, along with the row.
TEST(CenterPrefix, EachMode) {
  EXPECT_EQ(CenterPrefix(TerminalMode::kAnsi, 1, 20), "\x1b[29C");
  EXPECT_EQ(CenterPrefix(TerminalMode::kAnsi, 1, 21), "\x1b[28C");
  EXPECT_EQ(CenterPrefix(TerminalMode::kAnsi, 1, 78), "\x1b[0C");
  EXPECT_EQ(CenterPrefix(TerminalMode::kAnsi, 1, 80), "");
  EXPECT_EQ(CenterPrefix(TerminalMode::kAnsi, 1, 200), "");
  EXPECT_EQ(CenterPrefix(TerminalMode::kAvatar, 7, 20), Avt({22, 8, 7, 30}));
  EXPECT_EQ(CenterPrefix(TerminalMode::kPlain, 7, 21), "\r" + std::string(29, ' '));
  EXPECT_EQ(CenterPrefix(TerminalMode::kPlain, 7, 80), "\r");
}

TEST(ClearScreenBytes, AnsiResetsClearsAndHomesOthersFormFeed) {
  EXPECT_EQ(ClearScreenBytes(TerminalMode::kAnsi), "\x1b[0m\x1b[2J\x1b[H");
  EXPECT_EQ(ClearScreenBytes(TerminalMode::kAvatar), "\f");
  EXPECT_EQ(ClearScreenBytes(TerminalMode::kPlain), "\f");
}

TEST(TerminalModeOf, GraphicsModeTexts) {
  EXPECT_EQ(TerminalModeOf(""), TerminalMode::kPlain);
  EXPECT_EQ(TerminalModeOf("0"), TerminalMode::kPlain);
  EXPECT_EQ(TerminalModeOf("GR"), TerminalMode::kPlain);
  EXPECT_EQ(TerminalModeOf("1"), TerminalMode::kAnsi);
  EXPECT_EQ(TerminalModeOf("2"), TerminalMode::kAvatar);
  EXPECT_EQ(TerminalModeOf("7"), TerminalMode::kAvatar);
}

TEST(StatusRows, FieldsAtTheirColumns) {
  std::array<std::string, 2> rows = StatusRows(
      " Ember Wyvern Casino  V1.6", "John O'Brien-Smith Jr.", "Local Mode", 42, " 20 min. ");
  // Asserted, not expected, because substr throws when its start lies past the end of a short row.
  ASSERT_EQ(rows[0].size(), 80u);
  ASSERT_EQ(rows[1].size(), 80u);
  EXPECT_EQ(rows[0].substr(0, 26), " Ember Wyvern Casino  V1.6");
  EXPECT_EQ(rows[0].substr(26), std::string(54, ' '));
  EXPECT_EQ(rows[1].substr(0, 23), " John O'Brien-Smith Jr.");
  EXPECT_EQ(rows[1].substr(41, 10), "Local Mode");
  EXPECT_EQ(rows[1].substr(71), " 20 min. ");
  // A long text is cut at the 80th column.
  EXPECT_EQ(StatusRows("", "", "", 42, " 99999999 min. ")[1].substr(71), " 99999999");
}

TEST(StatusRows, CenteredAndDrawn) {
  std::string row = CenteredStatusRow("No Carrier, Communication Lost.");
  EXPECT_EQ(row.size(), 80u);
  // The text has 31 characters, and (80 - 31) / 2 rounds down to 24.
  EXPECT_EQ(row.find('N'), 24u);
  // Attribute 27 is background 1 and foreground 11, hence 44 and bold 36. ESC 7 saves the cursor
  // and ESC 8 restores it; the literals are split so that the digit is not read as part of the hex
  // escape.
  EXPECT_EQ(StatusRowBytes(25, 72, " 5 min. ", 27),
            "\x1b"
            "7\x1b[25;72H\x1b[0;1;36;44m 5 min. \x1b"
            "8");
}

struct FormCase {
  TerminalMode mode;
  std::string in;
  std::string out;
};

// The door's ANSI texts in each mode's form, the caller's cursor starting
// at row 1, column 1 and the colours at 7 on 0.
TEST(ModeForm, EachSequenceInTheCallersMode) {
  const FormCase cases[] = {
      // ANSI: as they are, but the form feed.
      {TerminalMode::kAnsi,
       "\x1b[1;31mA\fB\x1b[s\x1b"
       "7\x1b[5;1H\x16\x01",
       "\x1b[1;31mA\x1b[2J\x1b[HB\x1b[s\x1b"
       "7\x1b[5;1H\x16\x01"},
      // AVATAR: colours as the attribute they leave.
      {TerminalMode::kAvatar, "\x1b[1;31mA", Avt({22, 1, 12}) + "A"},
      {TerminalMode::kAvatar, "\x1b[1;32m\x1b[35m\x1b[44m",
       Avt({22, 1, 10, 22, 1, 13, 22, 1, 0x1d})},
      {TerminalMode::kAvatar, "\x1b[0;32m\x1b[m", Avt({22, 1, 2, 22, 1, 7})},
      {TerminalMode::kAvatar, "\x1b[5;33m", Avt({22, 1, 6, 22, 2})},
      // The kit's own AVATAR colour is where the next change starts from.
      {TerminalMode::kAvatar, Avt({22, 1, 2}) + "\x1b[1m", Avt({22, 1, 2, 22, 1, 10})},
      // AVATAR: moves, clears; what has no AVATAR form is dropped.
      {TerminalMode::kAvatar, "\x1b[5;10H\x1b[H\x1b[f",
       Avt({22, 8, 5, 10, 22, 8, 1, 1, 22, 8, 1, 1})},
      {TerminalMode::kAvatar, "\x1b[3;5H\x1b[2A\x1b[3B\x1b[2C\x1b[10D",
       Avt({22, 8,  3, 5,  22, 3,  22, 3,  22, 4,  22, 4,  22, 4,  22,
            6,  22, 6, 22, 5,  22, 5,  22, 5,  22, 5,  22, 5,  22, 5})},
      {TerminalMode::kAvatar, "a\x1b[2J\x1b[K\x1b[1K\fb", "a\f" + Avt({22, 7}) + "\fb"},
      {TerminalMode::kAvatar,
       "a\x1b[s\x1b[?25l\x1b"
       "7\x1bOP\x1b[1;24r"
       "b",
       "ab"},
      // Plain: no escape sequence; moves as blanks, backspaces and CR LFs.
      {TerminalMode::kPlain, "\x1b[1;31mA\x1b[0m\x1b[44m", "A"},
      {TerminalMode::kPlain, "\x1b[3;5Hx", "\r\n\r\n    x"},
      {TerminalMode::kPlain, "abc\x1b[1;1Hx\x1b[3;2H", "abc\b\b\bx\r\n\r\n "},
      {TerminalMode::kPlain, "ab\x1b[3Cx\x1b[3Dy\x1b[2Bz", "ab   x\b\b\by\r\n\r\n    z"},
      {TerminalMode::kPlain,
       "\x1b[2J\fa\x1b[A\x1b[K\x1b"
       "7b",
       "\f\fab"},
  };
  for (const FormCase& c : cases) {
    ModeForm form(c.mode, true);
    EXPECT_EQ(form.Translate(c.in), c.out) << static_cast<int>(c.mode) << " " << c.in.substr(1);
  }
}

TEST(ModeForm, ASequenceSplitAcrossSendsComesOutWhole) {
  for (TerminalMode mode : {TerminalMode::kAnsi, TerminalMode::kAvatar, TerminalMode::kPlain}) {
    ModeForm form(mode, true);
    ModeForm whole(mode, true);
    std::string split = form.Translate("a\x1b[1;");
    split += form.Translate("31mb");
    EXPECT_EQ(split, whole.Translate("a\x1b[1;31mb"));
  }
  // The session's end: what is left unfinished goes to an ANSI caller only.
  const FormCase cases[] = {
      {TerminalMode::kAnsi, "a\x1b[1;", "\x1b[1;"},
      {TerminalMode::kAvatar, "a\x1b[1;", ""},
      {TerminalMode::kPlain, "a\x1b", ""},
  };
  for (const FormCase& c : cases) {
    ModeForm form(c.mode, true);
    EXPECT_EQ(form.Translate(c.in), "a");
    EXPECT_EQ(form.Finish(), c.out);
  }
}

TEST(ModeForm, TheLocalScreenGetsTheBytesAsTheyAreAndTheCursorIsFollowed) {
  ModeForm local(TerminalMode::kPlain, false);
  EXPECT_EQ(local.Translate("\x1b[1;31m\f\x1b[3;5Hab\x1b["), "\x1b[1;31m\f\x1b[3;5Hab\x1b[");
  EXPECT_EQ(local.cursor().row, 3);
  EXPECT_EQ(local.cursor().column, 7);
  ModeForm plain(TerminalMode::kPlain, true);
  plain.Translate("\x1b[3;5Hab");
  EXPECT_EQ(plain.cursor().row, 3);
  EXPECT_EQ(plain.cursor().column, 7);
}

}  // namespace
