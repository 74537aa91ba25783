// What a keyboard or a caller's terminal sends, decoded into keys: one
// character, one cursor or function key for a whole ESC [ / ESC O sequence,
// the Escape key alone, or (on the local keyboard) an Alt key.
//
// The decoder is fed one byte at a time and never reads ahead itself: the
// program that feeds it decides how long to wait for the rest of a sequence
// (while Waiting()), and calls Quiet() when nothing more came.
#pragma once

#include <deque>

#include "terminal/escape_tokens.h"

struct Key {
  enum class Kind {
    kChar,      // `code` is the byte; Enter is always '\r'
    kExtended,  // a cursor, editing or function key; `code` is its PC scan code
    kAlt,       // Alt and the letter, '-' or '=' in `code` (lower case as typed)
    kEscape,    // the Escape key alone
    kIgnored,   // a sequence that names no key: it means nothing to a prompt
  };
  Kind kind = Kind::kChar;
  unsigned char code = 0;
};

struct KeyPolicy {
  // ESC and a letter, '-' or '=' are one Alt key (the sysop's keyboard);
  // otherwise they are the Escape key and then the character.
  bool altKeys = false;
};

class KeyDecoder {
 public:
  explicit KeyDecoder(KeyPolicy policy = {}) : policy_(policy) {}

  void Feed(unsigned char byte);
  // True while an escape sequence has begun: more bytes, or Quiet, finish it.
  bool Waiting() const { return tokens_.InSequence(); }
  // Nothing more came within the wait: a lone ESC is the Escape key, a
  // sequence cut short names no key.
  void Quiet();
  // The next decoded key, in the order they came.
  bool Take(Key& key);
  bool HasKey() const { return !keys_.empty(); }
  // The first decoded key of `kind`, taken out from among the others (the
  // sysop's Alt keys act at once, whatever was typed before them).
  bool TakeFirst(Key::Kind kind, Key& key);
  // The next decoded key, left where it is.
  bool Peek(Key& key) const;

 private:
  void Decode(const Token& token);
  void Add(Key::Kind kind, unsigned char code);

  KeyPolicy policy_;
  EscapeTokenizer tokens_;
  std::deque<Key> keys_;
  bool lastWasCr_ = false;
};

// One byte from a keyboard read directly (`fd`, a terminal or a stream),
// waiting at most `timeoutMs` (-1: as long as it takes): the byte,
// kNoKeyboardByte when none came in time, or kKeyboardEnded at the end of
// the input (or on a read error). A signal does not end the wait.
constexpr int kNoKeyboardByte = -1;
constexpr int kKeyboardEnded = -2;
int ReadKeyboardByte(int fd, int timeoutMs);

// The PC scan code of a terminal key sequence (its parameters and final
// byte, as after ESC [ or ESC O), or 0 for a sequence the PC keyboard lacks.
int ScanCode(std::string_view parametersAndFinal);
