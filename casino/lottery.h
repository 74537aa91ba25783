// The lottery agent: one ticket a day.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void VisitLottery(CasinoVisit& visit);
