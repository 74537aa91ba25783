// Where the door believes the caller's cursor stands, followed through the
// bytes it sends: characters, CR, LF, backspace, tab, form feed, ANSI cursor
// sequences and (when the caller's terminal takes them) AVATAR codes.
#pragma once

#include <string_view>

#include "terminal/escape_tokens.h"

struct Cursor {
  int row = 1;  // from 1
  int column = 1;
};

class CursorTracker {
 public:
  // `textRows`: the rows text scrolls in; `avatar`: bytes 22 and 25 are
  // AVATAR codes, otherwise they are characters.
  explicit CursorTracker(int textRows = 23, bool avatar = true)
      : textRows_(textRows), tokens_(avatar) {}
  void Follow(std::string_view bytes);
  const Cursor& cursor() const { return cursor_; }
  void Home() { cursor_ = Cursor{}; }

 private:
  void Step(const Token& token);
  void Character();
  void CsiFinal(std::string_view params, unsigned char final);
  int textRows_;
  EscapeTokenizer tokens_;
  Cursor cursor_;
};
