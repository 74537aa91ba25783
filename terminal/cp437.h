// Code page 437 on a UTF-8 ANSI terminal: the glyph of each byte, and the
// translation of a whole door stream (CP437 text, ANSI and AVATAR) into what
// such a terminal shows. The local screen and a UTF-8 caller both get it.
#pragma once

#include <string>
#include <string_view>

#include "terminal/escape_tokens.h"

// One code page 437 character as UTF-8 (the picture, also for codes 1-31).
std::string Cp437Glyph(unsigned char c);

// CP437 text as UTF-8; ANSI sequences pass as they are; AVATAR codes become
// ANSI; a form feed or "\e[2J" clears and homes the cursor (once, when the
// clear brings its own home). The output is valid UTF-8 whatever comes in.
// Stateful across calls: a sequence may be split between two.
class Utf8Screen {
 public:
  explicit Utf8Screen(bool interpretAvatar = true) : tokens_(interpretAvatar) {}
  std::string Translate(std::string_view bytes);
  // True once after the translated bytes cleared the screen (the kit then
  // redraws the status line).
  bool TakeCleared() {
    bool cleared = cleared_;
    cleared_ = false;
    return cleared;
  }

 private:
  void Show(const Token& token, std::string& out);
  EscapeTokenizer tokens_;
  bool cleared_ = false;
  bool homePending_ = false;
};
