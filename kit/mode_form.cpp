#include "kit/mode_form.h"

#include <algorithm>
#include <array>

#include "terminal/pc_colours.h"

namespace {

constexpr char kAvatarCommand = 22;

std::string Avatar(char command) {
  return std::string{kAvatarCommand, command};
}

// The closest a plain terminal comes to a cursor move: a CR LF for each row
// down, then blanks to the right or backspaces to the left. Rows up cannot
// be reached.
std::string PlainMove(const Cursor& from, int row, int column) {
  std::string out;
  int current = from.column;
  for (int r = from.row; r < row; ++r) {
    out += "\r\n";
    current = 1;
  }
  if (column > current) out.append(static_cast<size_t>(column - current), ' ');
  if (column < current) out.append(static_cast<size_t>(current - column), '\b');
  return out;
}

}  // namespace

ModeForm::ModeForm(TerminalMode mode, bool converts, int textRows)
    : mode_(mode),
      converts_(converts),
      tokens_(mode == TerminalMode::kAvatar),
      tracker_(textRows, mode == TerminalMode::kAvatar) {}

void ModeForm::Send(std::string_view bytes, std::string& out) {
  tracker_.Follow(bytes);
  out.append(bytes);
}

std::string ModeForm::Translate(std::string_view bytes) {
  std::string out;
  if (!converts_) {
    Send(bytes, out);
    return out;
  }
  tokens_.Feed(bytes, [&](const Token& token) { Form(token, out); });
  return out;
}

std::string ModeForm::Finish() {
  std::string out;
  if (converts_) tokens_.Finish([&](const Token& token) { Form(token, out); });
  return out;
}

void ModeForm::Form(const Token& token, std::string& out) {
  switch (token.kind) {
    case TokenKind::kText:
      Send(token.raw, out);
      return;
    case TokenKind::kControl:
      if (token.byte == '\f' && mode_ == TerminalMode::kAnsi)
        Send("\x1b[2J\x1b[H", out);
      else
        Send(token.raw, out);
      return;
    case TokenKind::kAvatar:
      if (token.byte == 1 && !token.params.empty())
        attribute_ = static_cast<unsigned char>(token.params[0]) & 0x7f;
      Send(token.raw, out);
      return;
    case TokenKind::kRepeat:
      Send(token.raw, out);
      return;
    case TokenKind::kCsi:
      if (mode_ == TerminalMode::kAnsi)
        Send(token.raw, out);
      else
        Csi(token, out);
      return;
    case TokenKind::kSs3:
    case TokenKind::kEscape:
    case TokenKind::kLoneEscape:
    case TokenKind::kBroken:
      // Nothing a door sends means anything here but to an ANSI terminal.
      if (mode_ == TerminalMode::kAnsi) Send(token.raw, out);
      return;
  }
}

void ModeForm::Csi(const Token& token, std::string& out) {
  bool avatar = mode_ == TerminalMode::kAvatar;
  std::array<int, 2> p = CsiParams(token.params);
  int n = std::max(p[0], 1);
  const Cursor at = tracker_.cursor();
  switch (token.byte) {
    case 'm':
      if (avatar) Sgr(token.params, out);
      return;
    case 'H':
    case 'f': {
      int row = std::clamp(p[0], 1, 25);
      int column = std::clamp(p[1], 1, 80);
      Send(avatar ? LocateBytes(mode_, at, row, column) : PlainMove(at, row, column), out);
      return;
    }
    case 'J':
      if (p[0] == 2) Send("\f", out);
      return;
    case 'K':
      if (avatar && p[0] == 0) Send(Avatar(7), out);
      return;
    case 'A':
      if (avatar)
        for (int i = 0; i < std::min(n, at.row - 1); ++i) Send(Avatar(3), out);
      return;
    case 'B':
      if (avatar) {
        for (int i = 0; i < std::min(n, 25 - at.row); ++i) Send(Avatar(4), out);
      } else {
        Send(PlainMove(at, std::min(at.row + n, 25), at.column), out);
      }
      return;
    case 'C':
      if (avatar) {
        for (int i = 0; i < std::min(n, 80 - at.column); ++i) Send(Avatar(6), out);
      } else {
        Send(PlainMove(at, at.row, std::min(at.column + n, 80)), out);
      }
      return;
    case 'D':
      if (avatar) {
        for (int i = 0; i < std::min(n, at.column - 1); ++i) Send(Avatar(5), out);
      } else {
        Send(PlainMove(at, at.row, std::max(at.column - n, 1)), out);
      }
      return;
    default:
      return;  // saved cursors, scroll regions, modes: no AVATAR or plain form
  }
}

// An ANSI colour change as the AVATAR attribute it leaves.
void ModeForm::Sgr(std::string_view params, std::string& out) {
  int foreground = attribute_ & 15;
  int background = (attribute_ >> 4) & 7;
  bool blink = false;
  size_t start = 0;
  for (;;) {
    size_t end = params.find(';', start);
    std::string_view part = params.substr(start, end == std::string_view::npos ? end : end - start);
    int value = 0;
    for (char c : part)
      if (c >= '0' && c <= '9') value = std::min(value * 10 + (c - '0'), 999);
    if (value == 0) {
      foreground = 7;
      background = 0;
    } else if (value == 1) {
      foreground |= 8;
    } else if (value == 22) {
      foreground &= 7;
    } else if (value == 5) {
      blink = true;
    } else if (value >= 30 && value <= 37) {
      foreground = (foreground & 8) | PcColourOfAnsi(value - 30);
    } else if (value == 39) {
      foreground = (foreground & 8) | 7;
    } else if (value >= 40 && value <= 47) {
      background = PcColourOfAnsi(value - 40);
    } else if (value == 49) {
      background = 0;
    }
    if (end == std::string_view::npos) break;
    start = end + 1;
  }
  attribute_ = background * 16 + foreground;
  Send(Avatar(1) + static_cast<char>(attribute_), out);
  if (blink) Send(Avatar(2), out);
}
