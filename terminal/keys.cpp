/*
 * Turns input bytes into a queue of keys. KeyDecoder passes each byte to its tokenizer, Decode
 * maps the finished tokens to keys through ScanCode and the Alt policy, and Take, TakeFirst and
 * Peek read the queue. ReadKeyboardByte stands apart and only fetches bytes; its caller feeds them
 * in and calls Quiet after a timeout, without which a lone ESC would stay pending until another
 * byte came.
 */
#include "terminal/keys.h"

#include <poll.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <string>

namespace {

constexpr unsigned char kCr = '\r';
constexpr unsigned char kLf = '\n';

}  // namespace

int ScanCode(std::string_view sequence) {
  // Modifier parameters ("1;5A", Ctrl-Up) name the same key.
  std::string key(sequence);
  size_t semicolon = key.find(';');
  // Keeps the first parameter and the final byte: "3;5~" becomes "3~". A first parameter of 1 is
  // only a placeholder before a modifier, so "1;5A" becomes "A".
  if (semicolon != std::string::npos && !key.empty()) {
    std::string first = key.substr(0, semicolon);
    key = (first == "1" ? std::string() : first) + key.back();
  }
  static const struct {
    const char* text;
    int scan;
  } kKeys[] = {{"A", 72},   {"B", 80},   {"C", 77},   {"D", 75},   {"H", 71},    {"F", 79},
               {"1~", 71},  {"7~", 71},  {"4~", 79},  {"8~", 79},  {"2~", 82},   {"3~", 83},
               {"5~", 73},  {"6~", 81},  {"P", 59},   {"Q", 60},   {"R", 61},    {"S", 62},
               {"11~", 59}, {"12~", 60}, {"13~", 61}, {"14~", 62}, {"15~", 63},  {"17~", 64},
               {"18~", 65}, {"19~", 66}, {"20~", 67}, {"21~", 68}, {"23~", 133}, {"24~", 134}};
  for (const auto& entry : kKeys)
    if (key == entry.text) return entry.scan;
  return 0;
}

int ReadKeyboardByte(int fd, int timeoutMs) {
  for (;;) {
    struct pollfd p {
      fd, POLLIN, 0
    };
    const int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return kNoKeyboardByte;
    unsigned char c;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    // The byte is unsigned, 0 to 255, so it cannot be mistaken for the negative results. Zero
    // bytes read means the end of input.
    return n == 1 ? c : kKeyboardEnded;
  }
}

void KeyDecoder::Add(Key::Kind kind, unsigned char code) {
  keys_.push_back(Key{kind, code});
}

void KeyDecoder::Decode(const Token& token) {
  // The flag is cleared for every token, so only an LF or NUL directly after a CR is swallowed: CR
  // LF LF gives two Enters.
  bool afterCr = lastWasCr_;
  lastWasCr_ = false;
  switch (token.kind) {
    case TokenKind::kText:
      for (char c : token.raw) Add(Key::Kind::kChar, static_cast<unsigned char>(c));
      break;
    case TokenKind::kControl:
      // Enter comes as CR, LF, CR LF or CR NUL: one '\r' each time.
      if ((token.byte == kLf || token.byte == 0) && afterCr) break;
      lastWasCr_ = token.byte == kCr;
      Add(Key::Kind::kChar, token.byte == kLf ? kCr : token.byte);
      break;
    case TokenKind::kCsi:
    case TokenKind::kSs3: {
      // Both kinds hold at least three bytes, so dropping ESC and its '[' or 'O' leaves at least
      // the final byte.
      int scan = ScanCode(token.raw.substr(2));
      if (scan != 0)
        Add(Key::Kind::kExtended, static_cast<unsigned char>(scan));
      else
        Add(Key::Kind::kIgnored, 0);
      break;
    }
    case TokenKind::kEscape:
      if (policy_.altKeys && (std::isalpha(token.byte) || token.byte == '-' || token.byte == '=')) {
        Add(Key::Kind::kAlt, token.byte);
      } else {
        Add(Key::Kind::kEscape, 27);
        Add(Key::Kind::kChar, token.byte);
      }
      break;
    case TokenKind::kLoneEscape:
      Add(Key::Kind::kEscape, 27);
      break;
    case TokenKind::kBroken:
      // ESC O alone is Alt-O on the local keyboard; cut short elsewhere.
      Add(Key::Kind::kIgnored, 0);
      break;
    case TokenKind::kAvatar:
    case TokenKind::kRepeat:
      break;  // the decoder reads no AVATAR
  }
}

// One byte may give no key or several: ESC followed by byte 1 queues the Escape key and then the
// character. The tokens view the local c, which is enough because Decode copies the codes out
// during the call.
void KeyDecoder::Feed(unsigned char byte) {
  char c = static_cast<char>(byte);
  tokens_.Feed(std::string_view(&c, 1), [this](const Token& token) { Decode(token); });
}

// Does nothing outside a sequence and leaves lastWasCr_ as it is, so an LF that comes late after
// its CR is still swallowed.
void KeyDecoder::Quiet() {
  tokens_.Finish([this](const Token& token) { Decode(token); });
}

bool KeyDecoder::Take(Key& key) {
  if (keys_.empty()) return false;
  key = keys_.front();
  keys_.pop_front();
  return true;
}

// The other keys keep their order; `key` is left untouched when none matches.
bool KeyDecoder::TakeFirst(Key::Kind kind, Key& key) {
  for (auto it = keys_.begin(); it != keys_.end(); ++it) {
    if (it->kind != kind) continue;
    key = *it;
    keys_.erase(it);
    return true;
  }
  return false;
}

bool KeyDecoder::Peek(Key& key) const {
  if (keys_.empty()) return false;
  key = keys_.front();
  return true;
}
