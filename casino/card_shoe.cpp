#include "casino/card_shoe.h"

#include <initializer_list>
#include <string>

#include "casino/visit.h"
#include "kit/door_kit.h"
#include "platform/number_text.h"

namespace {

constexpr int kCardRows = 7;

// Code page 437 box drawing.
const std::string kTopEdge = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
const std::string kBottomEdge = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
const std::string kSide = "\xB3";
// Eleven columns, as wide as the edges, so a back drawn at the same place covers a face
// completely.
const std::string kBackRow = std::string(11, '\xB0');

std::string Label(int rank) {
  switch (rank) {
    case 1:
      return "A";
    case 11:
      return "J";
    case 12:
      return "Q";
    case 13:
      return "K";
    default:
      return IntText(rank);
  }
}

// A pip row: the suit character at the listed inner columns (1-9).
std::string PipRow(char suit, std::initializer_list<int> columns) {
  // Columns count from 1: column 5 is index 4, the middle of the nine.
  std::string inner(9, ' ');
  for (int column : columns) inner[column - 1] = suit;
  return kSide + inner + kSide;
}

// The word must be nine characters with its padding, or the right side falls out of line with the
// edges.
std::string WordRow(const std::string& word) {
  return kSide + word + kSide;
}

struct PipRows {
  std::string top, middle, bottom;
};

// For ranks 1 to 9 the three rows add up to the rank: 7 is 3 + 1 + 3 and 8 is 3 + 2 + 3.
PipRows PipsFor(int rank, char suit) {
  const std::string blank = PipRow(suit, {});
  const std::string centre = PipRow(suit, {5});
  const std::string pair = PipRow(suit, {4, 6});
  const std::string three = PipRow(suit, {4, 5, 6});
  switch (rank) {
    case 1:
      return {blank, centre, blank};
    case 2:
      return {PipRow(suit, {4}), blank, PipRow(suit, {6})};
    case 3:
      return {PipRow(suit, {4}), centre, PipRow(suit, {6})};
    case 4:
      return {pair, blank, pair};
    case 5:
      return {pair, centre, pair};
    case 6:
      return {pair, pair, pair};
    case 7:
      return {three, centre, three};
    case 8:
      return {three, pair, three};
    case 9:
      return {three, three, three};
    case 10:
      return {blank, WordRow("   Ten   "), blank};
    case 11:
      return {blank, WordRow("  Jack   "), blank};
    case 12:
      return {blank, WordRow("  Queen  "), blank};
    default:
      return {blank, WordRow("  King   "), blank};
  }
}

// ANSI cursor forward by the offset; the offset is never 0 on the tables.
std::string Indent(int offset) {
  return "\x1b[" + IntText(offset) + "C";
}

}  // namespace

void ResetShoe(CardShoe& shoe) {
  shoe.used.fill(0);
  shoe.dealtCount = 0;
}

void DealCard(CardShoe& shoe, std::mt19937_64& random, Hand& hand, int slot) {
  // Numbers already dealt are drawn again, so no card comes twice between resets; with all 52 used
  // this would loop forever.
  int number = RandomWhole(random, 1, 52);
  while (shoe.used[number - 1] == 1) number = RandomWhole(random, 1, 52);
  ++shoe.dealtCount;
  shoe.used[number - 1] = 1;
  Card& card = hand.Slot(slot);
  // Number 26 gives 25 / 13 + 1 = suit 2 and rank 13; number 27 gives suit 3 and rank 1.
  card.suit = static_cast<int16_t>((number - 1) / 13 + 1);
  card.rank = static_cast<int16_t>(number - (card.suit - 1) * 13);
}

void DealCard(CasinoVisit& visit, Hand& hand, int slot) {
  DealCard(visit.shoe, visit.random, hand, slot);
}

void DrawCardFace(DoorKit& kit, int row, int offset, int rank, int suit) {
  const std::string label = Label(rank);
  const char suitChar = static_cast<char>(2 + suit);
  const std::string gap(8 - label.size(), ' ');
  const PipRows pips = PipsFor(rank, suitChar);
  const std::string indent = Indent(offset);
  kit.DoorLocate(row, 1);
  // Hearts and diamonds red, the others black.
  kit.DoorColor(suit <= 2 ? PcColour::kRed : PcColour::kBlack, PcColour::kLightGray);
  const std::string rows[kCardRows] = {
      kTopEdge,    kSide + label + suitChar + gap + kSide, pips.top,   pips.middle,
      pips.bottom, kSide + gap + label + suitChar + kSide, kBottomEdge};
  for (const std::string& text : rows) kit.DoorPrintLine(indent + text);
}

void DrawCardBack(DoorKit& kit, int row, int offset) {
  const std::string indent = Indent(offset);
  kit.DoorLocate(row, 1);
  kit.DoorColor(PcColour::kBlue);
  for (int i = 0; i < kCardRows; ++i) kit.DoorPrintLine(indent + kBackRow);
}

int SlotOffset(int n) {
  // A step of 14 leaves three columns between cards: slot 1 covers columns 5 to 15, slot 2 columns
  // 19 to 29.
  return 14 * n - 10;
}
