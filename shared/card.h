// One playing card as the card tables hold it.
#pragma once

#include <cstdint>

struct Card {
  int16_t rank = 0;  // 1 ace ... 13 king; 0: the slot holds no card
  int16_t suit = 0;  // 1 hearts, 2 diamonds, 3 clubs, 4 spades
};
