// The Draw Poker evaluation of five cards and what the pay table returns for
// them: the one evaluation the table and the sysop's odds both use.
#pragma once

#include <cstdint>
#include <span>

#include "shared/card.h"
#include "shared/game_options.h"

// The category of a five-card hand: 0 nothing, 2 one pair, 4 two pair,
// 6 three of a kind, 8 full house, 10 four of a kind, 12 straight, 14 flush,
// 16 straight flush, 20 royal flush; groupRank is the rank of the last group
// of equal ranks found (the highest, aces counting lowest).
struct HandEvaluation {
  int16_t handScore = 0;
  int16_t groupRank = 0;
};

// Evaluates the five cards, sorting their ranks into ascending order on the
// way (the suits stay where they are).
HandEvaluation EvaluateHand(std::span<Card, 5> cards);

// A hand as the pay table pays it: its category, with a pair below
// minWinningPair (aces always qualify) counted as nothing, and the return in
// wagers (a qualifying pair returns its wager; nothing returns 0).
struct PaidHand {
  int16_t handScore = 0;
  int16_t figure = 0;
};

PaidHand PayFigure(const GameOptions& options, HandEvaluation evaluation);

// The plural name of a rank 1-13 ("Aces", "Duces" ... "Kings"); nullptr for
// any other value.
const char* PluralRankName(int rank);
