// The bank: moves gold between hand and account.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves
// with R or Q. It changes goldInHand and goldInBank in memory only; the next
// save point writes them.
void VisitBank(CasinoVisit& visit);
