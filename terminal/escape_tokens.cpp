#include "terminal/escape_tokens.h"

#include <algorithm>

namespace {

constexpr unsigned char kEsc = 27;
constexpr unsigned char kAvatarLead = 22;
constexpr unsigned char kAvatarRepeat = 25;
constexpr size_t kLongestSequence = 64;  // no terminal sends or takes a longer one

// Argument bytes after an AVATAR command byte: colour 1, locate 2, the rest none.
size_t AvatarArguments(unsigned char command) {
  return command == 1 ? 1 : command == 8 ? 2 : 0;
}

}  // namespace

// step_ is reset before the sink runs, so InSequence() is already false inside it; sequence_ is
// cleared only afterwards, because raw and params point into it.
void EscapeTokenizer::Emit(TokenKind kind, const TokenSink& sink, unsigned char byte,
                           size_t paramsFrom, size_t paramsLength, int count) {
  Token token;
  token.kind = kind;
  token.raw = sequence_;
  token.byte = byte;
  token.params = std::string_view(sequence_).substr(paramsFrom, paramsLength);
  token.count = count;
  step_ = Step::kText;
  sink(token);
  sequence_.clear();
}

bool EscapeTokenizer::Continue(unsigned char c, const TokenSink& sink) {
  switch (step_) {
    case Step::kEsc:
      if (c == '[') {
        sequence_ += static_cast<char>(c);
        step_ = Step::kCsi;
      } else if (c == 'O') {
        sequence_ += static_cast<char>(c);
        step_ = Step::kSs3;
      } else if (c >= 32 && c < 127) {
        sequence_ += static_cast<char>(c);
        Emit(TokenKind::kEscape, sink, c);
      } else {
        // Emit has put step_ back to kText, so Feed reads c afresh instead of looping on it: in
        // ESC ESC the second one starts its own sequence.
        Emit(TokenKind::kLoneEscape, sink, kEsc);
        return false;
      }
      return true;
    case Step::kCsi:
      if (c >= 0x40 && c <= 0x7e) {
        sequence_ += static_cast<char>(c);
        // The length leaves out ESC, '[' and the final byte: "\e[24;1H" has 7 bytes, 4 of them
        // parameters.
        Emit(TokenKind::kCsi, sink, c, 2, sequence_.size() - 3);
        return true;
      }
      if (c < 0x20 || c > 0x3f) {
        Emit(TokenKind::kBroken, sink);
        return false;
      }
      sequence_ += static_cast<char>(c);
      // Bounds the buffer: the 65th byte still goes into the broken token, and what follows is
      // read as new input.
      if (sequence_.size() > kLongestSequence) Emit(TokenKind::kBroken, sink);
      return true;
    case Step::kSs3:
      if (c < 0x20 || c > 0x7e) {
        Emit(TokenKind::kBroken, sink);
        return false;
      }
      sequence_ += static_cast<char>(c);
      Emit(TokenKind::kSs3, sink, c);
      return true;
    case Step::kAvatarCommand:
      sequence_ += static_cast<char>(c);
      avatarArgs_ = AvatarArguments(c);
      if (avatarArgs_ == 0) {
        Emit(TokenKind::kAvatar, sink, c);
      } else {
        step_ = Step::kAvatarArgs;
      }
      return true;
    case Step::kAvatarArgs:
      sequence_ += static_cast<char>(c);
      // Any byte counts as an argument here, even ESC; the locate 22, 8, 5, 10 is complete at 2 +
      // 2 bytes.
      if (sequence_.size() == 2 + avatarArgs_)
        Emit(TokenKind::kAvatar, sink, static_cast<unsigned char>(sequence_[1]), 2, avatarArgs_);
      return true;
    case Step::kRepeat:
      sequence_ += static_cast<char>(c);
      if (sequence_.size() == 3)
        Emit(TokenKind::kRepeat, sink, static_cast<unsigned char>(sequence_[1]), 1, 1, c);
      return true;
    case Step::kText:
      break;
  }
  return false;
}

void EscapeTokenizer::Feed(std::string_view bytes, const TokenSink& sink) {
  size_t at = 0;
  while (at < bytes.size()) {
    // Where char is signed, bytes from 128 up would be negative and fail the test for text below.
    unsigned char c = static_cast<unsigned char>(bytes[at]);
    if (step_ != Step::kText) {
      if (Continue(c, sink)) ++at;
      continue;
    }
    if (c >= 32) {
      size_t end = at;
      while (end < bytes.size() && static_cast<unsigned char>(bytes[end]) >= 32) ++end;
      Token token;
      // This view points into the caller's buffer, so a run split across two calls arrives as two
      // text tokens.
      token.raw = bytes.substr(at, end - at);
      sink(token);
      at = end;
      continue;
    }
    ++at;
    sequence_.assign(1, static_cast<char>(c));
    if (c == kEsc) {
      step_ = Step::kEsc;
    } else if (avatar_ && c == kAvatarLead) {
      step_ = Step::kAvatarCommand;
    } else if (avatar_ && c == kAvatarRepeat) {
      step_ = Step::kRepeat;
    } else {
      Emit(TokenKind::kControl, sink, c);
    }
  }
}

void EscapeTokenizer::Finish(const TokenSink& sink) {
  if (step_ == Step::kText) return;
  if (step_ == Step::kEsc)
    Emit(TokenKind::kLoneEscape, sink, kEsc);
  else
    Emit(TokenKind::kBroken, sink);
}

std::array<int, 2> CsiParams(std::string_view params) {
  std::array<int, 2> values{0, 0};
  size_t index = 0;
  for (char c : params) {
    if (c == ';') {
      if (++index >= values.size()) break;
    } else if (c >= '0' && c <= '9') {
      values[index] = std::min(values[index] * 10 + (c - '0'), 9999);
    }
  }
  return values;
}
