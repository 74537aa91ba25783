/*
 * Builds the byte strings for colours, cursor moves, centring and clearing in the three terminal
 * modes, and the text of the local status rows. Nothing is written to a terminal and nothing is
 * remembered between calls: colours and cursor position come in as arguments. ColorBytes also
 * updates the colours passed to it, so dropping its result would leave them out of step with the
 * screen.
 */
#include "kit/render.h"

#include <algorithm>

#include "platform/number_text.h"
#include "terminal/cp437.h"
#include "terminal/pc_colours.h"

namespace {

std::string Csi(int a, char final) {
  return "\x1b[" + IntText(a) + final;
}

// Columns count from 1. Text past the row's end is cut and a column below 1 writes nothing, so the
// row keeps its length.
void Place(std::string& row, std::string_view text, int column) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = static_cast<size_t>(column - 1) + i;
    if (column < 1 || at >= row.size()) break;
    row[at] = text[i];
  }
}

}  // namespace

TerminalMode TerminalModeOf(std::string_view graphicsMode) {
  double value = TextValue(graphicsMode);
  if (value >= 2) return TerminalMode::kAvatar;
  if (value >= 1) return TerminalMode::kAnsi;
  return TerminalMode::kPlain;
}

std::string ColorBytes(TerminalMode mode, Attribute& current, int foreground, int background) {
  foreground &= 15;
  background &= 7;
  std::string out;
  if (mode == TerminalMode::kAnsi) {
    bool wasBright = current.foreground >= 8;
    bool bright = foreground >= 8;
    bool reset = false;
    if (bright && !wasBright) {
      out += "\x1b[1m";
    } else if (!bright && wasBright) {
      // Bold is turned off by a full reset. The foreground needs no reset test below, because
      // going from 8-15 to 0-7 always changes it.
      out += "\x1b[0m";
      reset = true;
    }
    if (foreground != current.foreground)
      out += std::string("\x1b[3") + AnsiColourDigit(foreground) + "m";
    // "\e[0m" also turned the background black, so a coloured one is sent again.
    if (background != current.background || (reset && background != 0))
      out += std::string("\x1b[4") + AnsiColourDigit(background) + "m";
  } else if (mode == TerminalMode::kAvatar) {
    if (foreground != current.foreground || background != current.background) {
      out += '\x16';
      out += '\x01';
      // One attribute byte: 14 on 1 gives 1 x 16 + 14 = 30. The masks above keep it at 127 or
      // less.
      out += static_cast<char>(background * 16 + foreground);
    }
  }
  current = Attribute{foreground, background};
  return out;
}

std::string LocateBytes(TerminalMode mode, const Cursor& cursor, int row, int column) {
  switch (mode) {
    case TerminalMode::kAnsi:
      return "\x1b[" + IntText(row) + ";" + IntText(column) + "H";
    case TerminalMode::kAvatar:
      return std::string{'\x16', '\x08', static_cast<char>(row), static_cast<char>(column)};
    case TerminalMode::kPlain:
      break;
  }
  std::string out;
  int currentColumn = cursor.column;
  // Plain text can't move up: a target row at or above the cursor adds no line breaks.
  for (int r = cursor.row; r < row; ++r) {
    out += "\r\n";
    currentColumn = 1;
  }
  int blanks = column - currentColumn + 1;
  if (blanks > 0) out.append(static_cast<size_t>(blanks), ' ');
  return out;
}

std::string CenterPrefix(TerminalMode mode, int currentRow, size_t length) {
  // Lengths over 80 count as 80, so h never goes negative; 10 characters give 35.
  int h = (80 - static_cast<int>(std::min<size_t>(length, 80))) / 2;
  switch (mode) {
    case TerminalMode::kAnsi:
      // A text of 79 or 80 characters starts at column 1: no move at all.
      return h >= 1 ? Csi(h - 1, 'C') : std::string();
    case TerminalMode::kAvatar:
      return std::string{'\x16', '\x08', static_cast<char>(currentRow),
                         static_cast<char>(std::max(h, 1))};
    case TerminalMode::kPlain:
      break;
  }
  return "\r" + std::string(static_cast<size_t>(h), ' ');
}

std::string ClearScreenBytes(TerminalMode mode) {
  return mode == TerminalMode::kAnsi ? "\x1b[0m\x1b[2J\x1b[H" : "\f";
}

std::array<std::string, 2> StatusRows(std::string_view banner, std::string_view name,
                                      std::string_view speedText, int speedColumn,
                                      std::string_view timeField) {
  std::array<std::string, 2> rows{std::string(80, ' '), std::string(80, ' ')};
  Place(rows[0], banner, 1);
  Place(rows[1], name, 2);
  Place(rows[1], speedText, speedColumn);
  // Placed last, so it overwrites a long name or speed text that reaches column 72.
  Place(rows[1], timeField, 72);
  return rows;
}

std::string CenteredStatusRow(std::string_view text) {
  std::string row(80, ' ');
  int column = (80 - static_cast<int>(std::min<size_t>(text.size(), 80))) / 2 + 1;
  Place(row, text, column);
  return row;
}

std::string StatusRowBytes(int row, int column, std::string_view text, int attribute) {
  // The literals are split because "\x1b7" would be read as one longer hex escape. ESC 7 saves
  // cursor and colours, ESC 8 restores them.
  std::string out =
      "\x1b"
      "7\x1b[" +
      IntText(row) + ";" + IntText(column) + "H" + AttributeSgr(attribute);
  for (char c : text) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out +
         "\x1b"
         "8";
}
