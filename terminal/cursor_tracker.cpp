#include "terminal/cursor_tracker.h"

#include <algorithm>

namespace {

constexpr int kColumns = 80;
constexpr int kRows = 25;

// Control bytes the caller's terminal shows as a character of code page 437.
bool ShowsAsGlyph(unsigned char c) {
  return c != 0 && c != 7 && c != 8 && c != 9 && c != 10 && c != 12 && c != 13 && c != 27;
}

}  // namespace

// The wrap waits for the next character: the 80th leaves column 81, and the 81st goes to column 1
// of the next row and ends at column 2. On row textRows_ the row stays, as the text scrolls
// instead.
void CursorTracker::Character() {
  if (cursor_.column > kColumns) {
    cursor_.column = 1;
    cursor_.row = std::min(cursor_.row + 1, textRows_);
  }
  ++cursor_.column;
}

void CursorTracker::CsiFinal(std::string_view params, unsigned char final) {
  std::array<int, 2> p = CsiParams(params);
  // A missing or zero count moves by one.
  int n = std::max(p[0], 1);
  switch (final) {
    case 'H':
    case 'f':
      cursor_.row = std::clamp(std::max(p[0], 1), 1, kRows);
      cursor_.column = std::clamp(std::max(p[1], 1), 1, kColumns);
      break;
    case 'A':
      cursor_.row = std::max(cursor_.row - n, 1);
      break;
    case 'B':
      cursor_.row = std::min(cursor_.row + n, kRows);
      break;
    case 'C':
      cursor_.column = std::min(cursor_.column + n, kColumns);
      break;
    case 'D':
      cursor_.column = std::max(cursor_.column - n, 1);
      break;
    case 'J':
      if (p[0] == 2) Home();  // as the callers' ANSI terminals do
      break;
    default:
      break;
  }
}

void CursorTracker::Step(const Token& token) {
  switch (token.kind) {
    case TokenKind::kText:
      for (size_t i = 0; i < token.raw.size(); ++i) Character();
      break;
    case TokenKind::kControl:
      switch (token.byte) {
        case '\r':
          cursor_.column = 1;
          break;
        case '\n':
          cursor_.row = std::min(cursor_.row + 1, textRows_);
          break;
        case 8:
          cursor_.column = std::max(cursor_.column - 1, 1);
          break;
        case 12:
          Home();
          break;
        case 9:
          // Tab stops are columns 9, 17, 25 and so on: column 10 gives 9 / 8 * 8 + 9 = 17, and
          // from column 73 on the cap at 80 applies.
          cursor_.column = std::min((cursor_.column - 1) / 8 * 8 + 9, kColumns);
          break;
        default:
          // NUL and bell leave the cursor alone; with AVATAR off, bytes 22 and 25 count as
          // characters here.
          if (ShowsAsGlyph(token.byte)) Character();
          break;
      }
      break;
    case TokenKind::kCsi:
      CsiFinal(token.params, token.byte);
      break;
    case TokenKind::kAvatar:
      switch (token.byte) {
        case 3:
          cursor_.row = std::max(cursor_.row - 1, 1);
          break;
        case 4:
          cursor_.row = std::min(cursor_.row + 1, kRows);
          break;
        case 5:
          cursor_.column = std::max(cursor_.column - 1, 1);
          break;
        case 6:
          cursor_.column = std::min(cursor_.column + 1, kColumns);
          break;
        case 8:
          // The bytes are read as unsigned, so 200 clamps to row 25 instead of turning negative
          // and giving row 1.
          cursor_.row =
              std::clamp(static_cast<int>(static_cast<unsigned char>(token.params[0])), 1, kRows);
          cursor_.column = std::clamp(static_cast<int>(static_cast<unsigned char>(token.params[1])),
                                      1, kColumns);
          break;
        default:
          break;
      }
      break;
    case TokenKind::kRepeat:
      // The limit is 81, not 80, so 11 characters from column 70 leave the same pending wrap as
      // single ones would.
      cursor_.column = std::min(cursor_.column + token.count, kColumns + 1);
      break;
    default:
      break;
  }
}

void CursorTracker::Follow(std::string_view bytes) {
  tokens_.Feed(bytes, [this](const Token& token) { Step(token); });
}
