// The bank: moves gold between hand and account.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves
// with R or Q. Each deposit or withdrawal changes goldInHand and goldInBank
// and saves the record at once, before "Done!".
void VisitBank(CasinoVisit& visit);
