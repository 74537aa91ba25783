// The bytes of each terminal mode, as pure functions of the kit's state.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "terminal/cursor_tracker.h"

enum class TerminalMode { kPlain, kAnsi, kAvatar };

// The terminal mode of a graphics-mode text: 0 or no number plain, 1 ANSI,
// 2 and up AVATAR.
TerminalMode TerminalModeOf(std::string_view graphicsMode);

// PC colours: foreground 0-15, background 0-7.
struct Attribute {
  int foreground = 7;
  int background = 0;
};

// The bytes that change the caller's colours from `current` to fg on bg;
// only what changed is sent. `current` becomes the new colours.
std::string ColorBytes(TerminalMode mode, Attribute& current, int foreground, int background);

std::string LocateBytes(TerminalMode mode, const Cursor& cursor, int row, int column);
// The prefix that centres a text of `length` characters on an 80-column line.
std::string CenterPrefix(TerminalMode mode, int currentRow, size_t length);
// ANSI clears, resets the colours and homes the cursor (not every terminal
// homes on "\e[2J"); the other modes send a form feed.
std::string ClearScreenBytes(TerminalMode mode);

// Rows 24 and 25 of the local screen, each 80 code page 437 characters:
// row 24 the banner from column 1; row 25 the name from column 2, the speed
// text (or "Local Mode") from `speedColumn`, the time field from column 72.
std::array<std::string, 2> StatusRows(std::string_view banner, std::string_view name,
                                      std::string_view speedText, int speedColumn,
                                      std::string_view timeField);
// A status row with `text` centred on it (hang-up, carrier loss, leaving).
std::string CenteredStatusRow(std::string_view text);
// The bytes that draw `text` on a status row (24 or 25) from `column` in
// `attribute`, then put the cursor and colours back where they were.
std::string StatusRowBytes(int row, int column, std::string_view text, int attribute);
