// The lottery agent: one ticket a day.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
// Its changes reach CASINO.PLY at the next save point.
void VisitLottery(CasinoVisit& visit);
