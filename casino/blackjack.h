// The Blackjack table, and the wager rules the two card tables share.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "casino/card_shoe.h"
#include "casino/visit.h"

// Entered from the casino floor; returns to the floor when the caller leaves.
void PlayBlackjack(CasinoVisit& visit);

// Ranks 2-9 count their number, tens and court cards 10; every ace but the
// last counts 1, and the last 11 whenever that keeps the hand at 21 or below.
int16_t HandValue(const Hand& hand);

// How a hand ends, decided in the table's order: the caller's bust, the
// dealer's bust, the dealer's blackjack (a push against the caller's), the
// caller's blackjack (paid two to one), five cards against fewer on either
// side, then the higher total.
enum class HandResult { kCallerBusted, kDealerBusted, kLoss, kPush, kNatural, kWin };
HandResult DecideHand(const Hand& player, const Hand& dealer);

// Which way the wager goes: 1 to the caller, -1 to the house, 0 for a push.
int WagerDirection(HandResult result);

// The dealer takes another card below 17 while holding fewer than five.
bool DealerDraws(const Hand& dealer);

// A fresh deck before a hand once more than 42 cards are dealt, so a hand
// never runs out of cards.
void ReshuffleBeforeHand(CardShoe& shoe);

// "Dealer has" and "Player has" with the totals of both hands.
void ShowTotals(CasinoVisit& visit);

// Decides the hand, pays or collects tableWager (doubled first for a
// natural) and saves the record with the hand's totals. Nothing is shown,
// so a hand whose caller has gone is settled the same way.
HandResult SettleWager(CasinoVisit& visit);

// SettleWager, then the result on the screen and the winnings limit.
void SettleHand(CasinoVisit& visit);

// The two wager prompts: the first after B at the entrance, the next after a hand.
enum class WagerPrompt { kFirst, kNext };

struct WagerCheck {
  bool accepted = false;
  std::vector<std::string> refusal;  // the lines shown when refused
  double number = 0;                 // the reply's value (after M)
};

// The wager checks of this table, in their order, for a typed reply.
WagerCheck CheckWager(const CasinoVisit& visit, const std::string& reply, WagerPrompt prompt);

// Both leave the accepted wager in tableWager.
void AskFirstWager(CasinoVisit& visit);
void AskWager(CasinoVisit& visit);

// The reply that stands for the key M: the largest wager the checks let
// through, never above one hundred million.
std::string MaxWagerText(const CasinoVisit& visit);

// The card tables' limit after their title: "   Limit 2700" or "    No Limit!".
std::string TableLimitText(const CasinoVisit& visit);

// A typed wager whose whole coins do not fit tableWager's 32 bits.
bool BeyondWagerRange(double number);

// goldInHand changed by `amount`, kept within its 32 bits.
void ChangeGoldInHand(CasinoPlayer& player, int64_t amount);
