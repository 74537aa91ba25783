#include "kit/render.h"

#include <algorithm>

#include "platform/number_text.h"

namespace {

constexpr const char* const kLowGlyphs[32] = {"",  "☺", "☻", "♥", "♦", "♣", "♠", "•", "◘", "○", "◙",
                                              "♂", "♀", "♪", "♫", "☼", "►", "◄", "↕", "‼", "¶", "§",
                                              "▬", "↨", "↑", "↓", "→", "←", "∟", "↔", "▲", "▼"};
constexpr const char* const kHighGlyphs[128] = {
    "Ç", "ü", "é", "â", "ä", "à", "å", "ç", "ê", "ë", "è", "ï", "î", "ì", "Ä", "Å", "É", "æ", "Æ",
    "ô", "ö", "ò", "û", "ù", "ÿ", "Ö", "Ü", "¢", "£", "¥", "₧", "ƒ", "á", "í", "ó", "ú", "ñ", "Ñ",
    "ª", "º", "¿", "⌐", "¬", "½", "¼", "¡", "«", "»", "░", "▒", "▓", "│", "┤", "╡", "╢", "╖", "╕",
    "╣", "║", "╗", "╝", "╜", "╛", "┐", "└", "┴", "┬", "├", "─", "┼", "╞", "╟", "╚", "╔", "╩", "╦",
    "╠", "═", "╬", "╧", "╨", "╤", "╥", "╙", "╘", "╒", "╓", "╫", "╪", "┘", "┌", "█", "▄", "▌", "▐",
    "▀", "α", "ß", "Γ", "π", "Σ", "σ", "µ", "τ", "Φ", "Θ", "Ω", "δ", "∞", "φ", "ε", "∩", "≡", "±",
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

// PC colour number to ANSI colour digit.
constexpr char kAnsiDigit[8] = {'0', '4', '2', '6', '1', '5', '3', '7'};

std::string Csi(int a, char final) {
  return "\x1b[" + IntText(a) + final;
}

// Bytes that show as one character in the caller's view of code page 437.
bool ShowsAsGlyph(unsigned char c) {
  return c != 0 && c != 7 && c != 8 && c != 9 && c != 10 && c != 12 && c != 13 && c != 27;
}

// Parameters of a CSI sequence ("24;1" -> {24, 1}); missing ones are 0.
std::array<int, 2> CsiParams(const std::string& params) {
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

void Place(std::string& row, std::string_view text, int column) {
  for (size_t i = 0; i < text.size(); ++i) {
    size_t at = static_cast<size_t>(column - 1) + i;
    if (column < 1 || at >= row.size()) break;
    row[at] = text[i];
  }
}

}  // namespace

TerminalMode TerminalModeOf(std::string_view graphicsMode) {
  double value = TextValue(graphicsMode);
  if (value >= 2) return TerminalMode::kAvatar;
  if (value >= 1) return TerminalMode::kAnsi;
  return TerminalMode::kPlain;
}

std::string ColorBytes(TerminalMode mode, Attribute& current, int foreground, int background) {
  foreground &= 15;
  background &= 7;
  std::string out;
  if (mode == TerminalMode::kAnsi) {
    bool wasBright = current.foreground >= 8;
    bool bright = foreground >= 8;
    bool reset = false;
    if (bright && !wasBright) {
      out += "\x1b[1m";
    } else if (!bright && wasBright) {
      out += "\x1b[0m";
      reset = true;
    }
    if (foreground != current.foreground)
      out += std::string("\x1b[3") + kAnsiDigit[foreground & 7] + "m";
    // "\e[0m" also turned the background black, so a coloured one is sent again.
    if (background != current.background || (reset && background != 0))
      out += std::string("\x1b[4") + kAnsiDigit[background] + "m";
  } else if (mode == TerminalMode::kAvatar) {
    if (foreground != current.foreground || background != current.background) {
      out += '\x16';
      out += '\x01';
      out += static_cast<char>(background * 16 + foreground);
    }
  }
  current = Attribute{foreground, background};
  return out;
}

std::string LocateBytes(TerminalMode mode, const Cursor& cursor, int row, int column) {
  switch (mode) {
    case TerminalMode::kAnsi:
      return "\x1b[" + IntText(row) + ";" + IntText(column) + "H";
    case TerminalMode::kAvatar:
      return std::string{'\x16', '\x08', static_cast<char>(row), static_cast<char>(column)};
    case TerminalMode::kPlain:
      break;
  }
  std::string out;
  int currentColumn = cursor.column;
  for (int r = cursor.row; r < row; ++r) {
    out += "\r\n";
    currentColumn = 1;
  }
  int blanks = column - currentColumn + 1;
  if (blanks > 0) out.append(static_cast<size_t>(blanks), ' ');
  return out;
}

std::string CenterPrefix(TerminalMode mode, int currentRow, size_t length) {
  int h = (80 - static_cast<int>(std::min<size_t>(length, 80))) / 2;
  switch (mode) {
    case TerminalMode::kAnsi:
      // A text of 79 or 80 characters starts at column 1: no move at all.
      return h >= 1 ? Csi(h - 1, 'C') : std::string();
    case TerminalMode::kAvatar:
      return std::string{'\x16', '\x08', static_cast<char>(currentRow),
                         static_cast<char>(std::max(h, 1))};
    case TerminalMode::kPlain:
      break;
  }
  return "\r" + std::string(static_cast<size_t>(h), ' ');
}

std::string ClearScreenBytes(TerminalMode mode) {
  return mode == TerminalMode::kAnsi ? "\x1b[0m\x1b[2J" : "\f";
}

void CursorTracker::CsiFinal(char final) {
  std::array<int, 2> p = CsiParams(params_);
  int n = std::max(p[0], 1);
  switch (final) {
    case 'H':
    case 'f':
      cursor_.row = std::clamp(std::max(p[0], 1), 1, 25);
      cursor_.column = std::clamp(std::max(p[1], 1), 1, 80);
      break;
    case 'A':
      cursor_.row = std::max(cursor_.row - n, 1);
      break;
    case 'B':
      cursor_.row = std::min(cursor_.row + n, 25);
      break;
    case 'C':
      cursor_.column = std::min(cursor_.column + n, 80);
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

void CursorTracker::Follow(std::string_view bytes) {
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (step_) {
      case Step::kText:
        if (c == 27) {
          step_ = Step::kEsc;
        } else if (avatar_ && c == 22) {
          step_ = Step::kAvatar;
        } else if (avatar_ && c == 25) {
          step_ = Step::kRepeat;
          avatarArgs_.clear();
        } else if (c == '\r') {
          cursor_.column = 1;
        } else if (c == '\n') {
          cursor_.row = std::min(cursor_.row + 1, textRows_);
        } else if (c == 8) {
          cursor_.column = std::max(cursor_.column - 1, 1);
        } else if (c == 12) {
          Home();
        } else if (c == 9) {
          cursor_.column = std::min((cursor_.column - 1) / 8 * 8 + 9, 80);
        } else if (ShowsAsGlyph(c)) {
          if (cursor_.column > 80) {
            cursor_.column = 1;
            cursor_.row = std::min(cursor_.row + 1, textRows_);
          }
          ++cursor_.column;
        }
        break;
      case Step::kEsc:
        if (c == '[') {
          params_.clear();
          step_ = Step::kCsi;
        } else {
          step_ = Step::kText;
        }
        break;
      case Step::kCsi:
        if (c >= 0x40 && c <= 0x7e) {
          CsiFinal(static_cast<char>(c));
          step_ = Step::kText;
        } else if (params_.size() < 32) {
          params_ += static_cast<char>(c);
        }
        break;
      case Step::kAvatar:
        avatarCommand_ = c;
        avatarArgs_.clear();
        avatarNeeded_ = c == 1 ? 1 : c == 8 ? 2 : 0;
        if (c == 3) cursor_.row = std::max(cursor_.row - 1, 1);
        if (c == 4) cursor_.row = std::min(cursor_.row + 1, 25);
        if (c == 5) cursor_.column = std::max(cursor_.column - 1, 1);
        if (c == 6) cursor_.column = std::min(cursor_.column + 1, 80);
        step_ = avatarNeeded_ > 0 ? Step::kAvatarArgs : Step::kText;
        break;
      case Step::kAvatarArgs:
        avatarArgs_ += static_cast<char>(c);
        if (static_cast<int>(avatarArgs_.size()) == avatarNeeded_) {
          if (avatarCommand_ == 8) {
            cursor_.row =
                std::clamp(static_cast<int>(static_cast<unsigned char>(avatarArgs_[0])), 1, 25);
            cursor_.column =
                std::clamp(static_cast<int>(static_cast<unsigned char>(avatarArgs_[1])), 1, 80);
          }
          step_ = Step::kText;
        }
        break;
      case Step::kRepeat:
        avatarArgs_ += static_cast<char>(c);
        if (avatarArgs_.size() == 2) {
          cursor_.column =
              std::min(cursor_.column + static_cast<unsigned char>(avatarArgs_[1]), 81);
          step_ = Step::kText;
        }
        break;
    }
  }
}

std::string Cp437Glyph(unsigned char c) {
  if (c >= 128) return kHighGlyphs[c - 128];
  if (c == 127) return "\xe2\x8c\x82";  // the house glyph
  if (c < 32) return kLowGlyphs[c];
  return std::string(1, static_cast<char>(c));
}

std::string AttributeSgr(int attribute) {
  int foreground = attribute & 15;
  int background = (attribute >> 4) & 7;
  std::string out = "\x1b[0;";
  if (foreground >= 8) out += "1;";
  if (attribute & 128) out += "5;";
  out += std::string("3") + kAnsiDigit[foreground & 7] + ";4" + kAnsiDigit[background] + "m";
  return out;
}

std::string LocalScreenTranslator::AvatarCommand(int command, const std::string& args) {
  switch (command) {
    case 1:
      return AttributeSgr(static_cast<unsigned char>(args[0]) & 0x7f);
    case 2:
      return "\x1b[5m";
    case 3:
      return "\x1b[A";
    case 4:
      return "\x1b[B";
    case 5:
      return "\x1b[D";
    case 6:
      return "\x1b[C";
    case 7:
      return "\x1b[K";
    case 8:
      return "\x1b[" + IntText(static_cast<unsigned char>(args[0])) + ";" +
             IntText(static_cast<unsigned char>(args[1])) + "H";
    default:
      return "";
  }
}

std::string LocalScreenTranslator::Translate(std::string_view bytes) {
  std::string out;
  for (char ch : bytes) {
    unsigned char c = static_cast<unsigned char>(ch);
    switch (step_) {
      case Step::kText:
        if (c == 27) {
          sequence_ = "\x1b";
          step_ = Step::kEsc;
        } else if (avatar_ && c == 22) {
          step_ = Step::kAvatar;
        } else if (avatar_ && c == 25) {
          avatarArgs_.clear();
          step_ = Step::kRepeat;
        } else if (c == 12) {
          out += "\x1b[2J\x1b[H";
          cleared_ = true;
        } else if (c == 7 || c == 8 || c == 9 || c == 10 || c == 13) {
          out += static_cast<char>(c);
        } else if (c != 0) {
          out += Cp437Glyph(c);
        }
        break;
      case Step::kEsc:
        sequence_ += static_cast<char>(c);
        if (c == '[') {
          step_ = Step::kCsi;
        } else {
          out += sequence_;
          step_ = Step::kText;
        }
        break;
      case Step::kCsi:
        sequence_ += static_cast<char>(c);
        if (c >= 0x40 && c <= 0x7e) {
          out += sequence_;
          if (sequence_ == "\x1b[2J") {
            out += "\x1b[H";
            cleared_ = true;
          }
          step_ = Step::kText;
        } else if (sequence_.size() > 32) {
          step_ = Step::kText;  // not a sequence a terminal would take
        }
        break;
      case Step::kAvatar:
        avatarCommand_ = c;
        avatarArgs_.clear();
        avatarNeeded_ = c == 1 ? 1 : c == 8 ? 2 : 0;
        if (avatarNeeded_ == 0) {
          out += AvatarCommand(c, avatarArgs_);
          step_ = Step::kText;
        } else {
          step_ = Step::kAvatarArgs;
        }
        break;
      case Step::kAvatarArgs:
        avatarArgs_ += static_cast<char>(c);
        if (static_cast<int>(avatarArgs_.size()) == avatarNeeded_) {
          out += AvatarCommand(avatarCommand_, avatarArgs_);
          step_ = Step::kText;
        }
        break;
      case Step::kRepeat:
        avatarArgs_ += static_cast<char>(c);
        if (avatarArgs_.size() == 2) {
          std::string glyph = Cp437Glyph(static_cast<unsigned char>(avatarArgs_[0]));
          for (int i = 0; i < static_cast<unsigned char>(avatarArgs_[1]); ++i) out += glyph;
          step_ = Step::kText;
        }
        break;
    }
  }
  return out;
}

std::array<std::string, 2> StatusRows(std::string_view banner, std::string_view name,
                                      std::string_view speedText, int speedColumn,
                                      std::string_view timeField) {
  std::array<std::string, 2> rows{std::string(80, ' '), std::string(80, ' ')};
  Place(rows[0], banner, 1);
  Place(rows[1], name, 2);
  Place(rows[1], speedText, speedColumn);
  Place(rows[1], timeField, 72);
  return rows;
}

std::string CenteredStatusRow(std::string_view text) {
  std::string row(80, ' ');
  int column = (80 - static_cast<int>(std::min<size_t>(text.size(), 80))) / 2 + 1;
  Place(row, text, column);
  return row;
}

std::string StatusRowBytes(int row, int column, std::string_view text, int attribute) {
  std::string out =
      "\x1b"
      "7\x1b[" +
      IntText(row) + ";" + IntText(column) + "H" + AttributeSgr(attribute);
  for (char c : text) out += Cp437Glyph(static_cast<unsigned char>(c));
  return out +
         "\x1b"
         "8";
}
