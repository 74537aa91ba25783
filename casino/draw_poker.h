// The Draw Poker table, paid from the sysop's pay table.
#pragma once

#include <cstdint>
#include <string>

#include "casino/card_shoe.h"
#include "casino/visit.h"
#include "shared/poker_hand.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void PlayDrawPoker(CasinoVisit& visit);

// Fills the visit's copy of the pair name from minWinningPair (at start-up);
// a value outside 1-13 keeps what the options file held.
void SetPairRankName(CasinoVisit& visit);

// Evaluates slots 1-5, sorting their ranks into ascending order on the way
// (the suits stay in their slots).
HandEvaluation EvaluateHand(Hand& hand);

struct PokerSettlement {
  std::string name;       // "Pair of Tens", "Fullhouse", "Nothing", ...
  int16_t handScore = 0;  // 0 also for a pair too small to pay
  int32_t payout = 0;     // the return, the wager included
};

// Names the hand and settles tableWager by the pay table, saving the record
// with the hand's totals. Nothing is shown, so a hand whose caller has gone
// is settled the same way.
PokerSettlement SettlePokerWager(CasinoVisit& visit, HandEvaluation evaluation);

// SettlePokerWager, then the result on the screen and the winnings limit.
void PayHand(CasinoVisit& visit, HandEvaluation evaluation);
