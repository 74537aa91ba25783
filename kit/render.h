// The bytes of each terminal mode, as pure functions of the kit's state.
#pragma once

#include <array>
#include <string>
#include <string_view>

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

// Where the kit believes the caller's cursor stands (row, column from 1).
struct Cursor {
  int row = 1;
  int column = 1;
};

std::string LocateBytes(TerminalMode mode, const Cursor& cursor, int row, int column);
// The prefix that centres a text of `length` characters on an 80-column line.
std::string CenterPrefix(TerminalMode mode, int currentRow, size_t length);
std::string ClearScreenBytes(TerminalMode mode);

// Follows the cursor through the bytes sent to the caller: printable
// characters, CR, LF, backspace, form feed, ANSI cursor sequences and AVATAR
// codes (only when the caller's terminal takes them; elsewhere bytes 22 and
// 25 are characters). A sequence split across two sends is followed across them.
class CursorTracker {
 public:
  explicit CursorTracker(int textRows = 23, bool avatar = true)
      : textRows_(textRows), avatar_(avatar) {}
  void Follow(std::string_view bytes);
  const Cursor& cursor() const { return cursor_; }
  void Home() { cursor_ = Cursor{}; }

 private:
  void CsiFinal(char final);
  int textRows_;
  bool avatar_;
  Cursor cursor_;
  enum class Step { kText, kEsc, kCsi, kAvatar, kAvatarArgs, kRepeat } step_ = Step::kText;
  std::string params_;
  int avatarCommand_ = 0;
  int avatarNeeded_ = 0;
  std::string avatarArgs_;
};

// One code page 437 character as UTF-8 (the glyph, also for codes 1-31
// that are not line controls).
std::string Cp437Glyph(unsigned char c);

// The local screen's view of what the caller is sent: code page 437 shown as
// UTF-8, AVATAR codes turned into ANSI, a form feed or "\e[2J" clearing the
// text rows and homing the cursor. Stateful across calls.
class LocalScreenTranslator {
 public:
  explicit LocalScreenTranslator(bool interpretAvatar = true) : avatar_(interpretAvatar) {}
  std::string Translate(std::string_view bytes);
  // True once after the translated bytes cleared the screen (the kit then
  // redraws the status line).
  bool TakeCleared() {
    bool cleared = cleared_;
    cleared_ = false;
    return cleared;
  }

 private:
  std::string AvatarCommand(int command, const std::string& args);
  bool avatar_;
  bool cleared_ = false;
  enum class Step { kText, kEsc, kCsi, kAvatar, kAvatarArgs, kRepeat } step_ = Step::kText;
  std::string sequence_;
  int avatarCommand_ = 0;
  int avatarNeeded_ = 0;
  std::string avatarArgs_;
};

// ANSI "select graphic rendition" bytes for a PC attribute byte.
std::string AttributeSgr(int attribute);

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
