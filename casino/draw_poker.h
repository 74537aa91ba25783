// The Draw Poker table, paid from the sysop's pay table.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void PlayDrawPoker(CasinoVisit& visit);

// Fills the visit's copy of the pair name from minWinningPair (at start-up).
void SetPairRankName(CasinoVisit& visit);
