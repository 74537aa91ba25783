// The bank: moves gold between hand and account.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void VisitBank(CasinoVisit& visit);
