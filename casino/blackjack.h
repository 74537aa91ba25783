// The Blackjack table.
#pragma once

#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void PlayBlackjack(CasinoVisit& visit);
