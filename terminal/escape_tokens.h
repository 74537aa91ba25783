// The one reading of a terminal byte stream: text, control bytes, ANSI
// CSI and SS3 sequences, other ESC sequences, AVATAR commands and repeats.
// The cursor tracker and the UTF-8 screen read what the door sends with it;
// the key decoder reads what the caller's terminal sends with it.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

enum class TokenKind {
  kText,        // a run of bytes 32-255
  kControl,     // one byte 0-31 other than ESC (and 22, 25 while AVATAR is read)
  kCsi,         // ESC [ parameters final
  kSs3,         // ESC O final
  kEscape,      // ESC and one printable ASCII byte that starts neither of those
  kLoneEscape,  // ESC followed by nothing (Finish) or by another control byte
  kAvatar,      // byte 22, a command byte and its arguments
  kRepeat,      // byte 25, a character and a count
  kBroken,      // a sequence cut off by a byte that cannot continue it, or too long
};

struct Token {
  TokenKind kind = TokenKind::kText;
  std::string_view raw;     // the bytes exactly as they came
  unsigned char byte = 0;   // the control byte, the final byte, the byte after ESC,
                            // the AVATAR command or the repeated character
  std::string_view params;  // CSI parameter bytes, or the AVATAR command's arguments
  int count = 0;            // how often a repeat shows its character
};

using TokenSink = std::function<void(const Token&)>;

class EscapeTokenizer {
 public:
  // `avatar`: bytes 22 and 25 start AVATAR commands; otherwise they are controls.
  explicit EscapeTokenizer(bool avatar = false) : avatar_(avatar) {}

  // Reads `bytes`; a sequence split across calls is finished by the next one.
  // The tokens' views are valid only during the call of `sink`.
  void Feed(std::string_view bytes, const TokenSink& sink);
  // True while a sequence has begun and not ended.
  bool InSequence() const { return step_ != Step::kText; }
  // Ends an unfinished sequence: ESC alone is kLoneEscape, anything else kBroken.
  void Finish(const TokenSink& sink);

 private:
  enum class Step { kText, kEsc, kCsi, kSs3, kAvatarCommand, kAvatarArgs, kRepeat };
  // One byte of a sequence; false when the byte does not belong to it and
  // must be read again as the start of something new.
  bool Continue(unsigned char c, const TokenSink& sink);
  void Emit(TokenKind kind, const TokenSink& sink, unsigned char byte = 0, size_t paramsFrom = 0,
            size_t paramsLength = 0, int count = 0);

  bool avatar_;
  Step step_ = Step::kText;
  std::string sequence_;  // the bytes of the unfinished sequence
  size_t avatarArgs_ = 0;
};

// The first two numbers of a CSI sequence's parameter bytes ("24;1" -> {24, 1});
// a missing one is 0, and each stops growing at 9999.
std::array<int, 2> CsiParams(std::string_view params);
