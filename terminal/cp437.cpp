/*
 * Turns the door's byte stream into UTF-8 in one pass: Translate feeds the tokenizer, whose
 * callback hands each token to Show, which appends to the output string. Text and control bytes go
 * through the glyph tables, ANSI sequences are copied, and AVATAR commands are rewritten by
 * AvatarAsAnsi. An unfinished sequence waits in the tokenizer for the next call, so one stream
 * needs one Utf8Screen, fed in order.
 */
#include "terminal/cp437.h"

#include "platform/number_text.h"
#include "terminal/pc_colours.h"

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
    "≥", "≤", "⌠", "⌡", "÷", "≈", "°", "∙", "·", "√", "ⁿ", "²", "■", " ",
};

const char kClear[] = "\x1b[2J";
const char kHome[] = "\x1b[H";

// The tokenizer delivers commands 1 and 8 only with all their arguments, so args[0] and args[1]
// exist here. An unknown command yields nothing.
std::string AvatarAsAnsi(unsigned char command, std::string_view args) {
  switch (command) {
    case 1:
      // AttributeSgr would take bit 7 as blink, so it is masked off: 0x9E becomes 0x1E and gives
      // "\e[0;1;33;44m".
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

}  // namespace

std::string Cp437Glyph(unsigned char c) {
  if (c >= 128) return kHighGlyphs[c - 128];
  if (c == 127) return "\xe2\x8c\x82";  // the house glyph
  if (c < 32) return kLowGlyphs[c];
  return std::string(1, static_cast<char>(c));
}

void Utf8Screen::Show(const Token& token, std::string& out) {
  // The home owed after "\e[2J" is settled by the token that follows: an exact "\e[H" serves as
  // it, anything else gets one put in front.
  if (homePending_) {
    homePending_ = false;
    if (!(token.kind == TokenKind::kCsi && token.raw == kHome)) out += kHome;
  }
  switch (token.kind) {
    case TokenKind::kText:
      for (char c : token.raw) {
        if (static_cast<unsigned char>(c) < 127)
          out += c;
        else
          out += Cp437Glyph(static_cast<unsigned char>(c));
      }
      break;
    case TokenKind::kControl:
      if (token.byte == 12) {
        out += kClear;
        out += kHome;
        cleared_ = true;
      } else if (token.byte == 7 || token.byte == 8 || token.byte == 9 || token.byte == 10 ||
                 token.byte == 13) {
        out += static_cast<char>(token.byte);
      } else if (token.byte != 0) {
        // With AVATAR off, bytes 22 and 25 land here and show as ▬ and ↓.
        out += Cp437Glyph(token.byte);
      }
      break;
    case TokenKind::kCsi:
      out += token.raw;
      if (token.raw == kClear) {
        cleared_ = true;
        homePending_ = true;
      }
      break;
    case TokenKind::kSs3:
    case TokenKind::kEscape:
    case TokenKind::kLoneEscape:
      out += token.raw;
      break;
    case TokenKind::kAvatar:
      out += AvatarAsAnsi(token.byte, token.params);
      break;
    case TokenKind::kRepeat: {
      // Even codes such as 7 and 13 are drawn as pictures here, not acted on; a count of 0 draws
      // nothing.
      std::string glyph = Cp437Glyph(token.byte);
      for (int i = 0; i < token.count; ++i) out += glyph;
      break;
    }
    case TokenKind::kBroken:
      break;  // not a sequence a terminal would take
  }
}

std::string Utf8Screen::Translate(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size() + bytes.size() / 2);
  tokens_.Feed(bytes, [&](const Token& token) { Show(token, out); });
  // A clear that ends the input gets its home now rather than at the next call.
  if (homePending_) {
    homePending_ = false;
    out += kHome;
  }
  return out;
}
