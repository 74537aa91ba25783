#include "casino/blackjack.h"

// Not open yet: the caller comes straight back to the floor.
void PlayBlackjack(CasinoVisit&) {}
