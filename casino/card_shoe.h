// The deck and hands the two card tables share, and the pictures of a card
// (its face and its back) drawn on the caller's screen.
#pragma once

#include <array>
#include <cstdint>
#include <random>

#include "shared/card.h"

class DoorKit;
struct CasinoVisit;

// Card numbers 1-52: suit 1 is 1-13, suit 2 is 14-26, and so on.
struct CardShoe {
  std::array<int16_t, 52> used{};  // used[n - 1] is 1 once card n is dealt
  int16_t dealtCount = 0;          // cards dealt since the last reset
};

// Seven card slots numbered 1-7.
struct Hand {
  std::array<Card, 7> cards{};
  Card& Slot(int n) { return cards[n - 1]; }
  const Card& Slot(int n) const { return cards[n - 1]; }
};

void ResetShoe(CardShoe& shoe);

// Deals one card still in the shoe into the slot, drawing card numbers until
// one is still there. The shoe must hold a card: the tables refill it long
// before it could run out.
void DealCard(CardShoe& shoe, std::mt19937_64& random, Hand& hand, int slot);
// The same from the visit's shoe and generator.
void DealCard(CasinoVisit& visit, Hand& hand, int slot);

// A card picture is 7 rows by 11 columns, with its top row at `row` and its
// columns at offset + 1 to offset + 11; afterwards the cursor is at column 1
// below it.
void DrawCardFace(DoorKit& kit, int row, int offset, int rank, int suit);
void DrawCardBack(DoorKit& kit, int row, int offset);

// Column offset of card slot n on the tables: 4, 18, 32, 46, 60.
int SlotOffset(int n);
