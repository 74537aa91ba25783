#include "casino/draw_poker.h"

// Not open yet: the caller comes straight back to the floor.
void PlayDrawPoker(CasinoVisit&) {}

// Nothing reads the pair name until the table opens.
void SetPairRankName(CasinoVisit&) {}
