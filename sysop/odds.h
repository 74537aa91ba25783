// quillby odds: the exact return of a Draw Poker pay table when the caller
// holds the best cards of every deal.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

#include "shared/card.h"
#include "shared/game_options.h"

// The hands of the odds table, best first; the last is every hand that
// returns nothing, small pairs included.
inline constexpr int kOddsRows = 10;

// The table's row of a hand's paid category (PaidHand::handScore).
int OddsRow(int16_t paidScore);

// What each row returns by the pay table, in wagers.
std::array<int16_t, kOddsRows> OddsRowFigures(const GameOptions& options);

struct PokerOdds {
  // Final hands of each row over all deals and their best draws. Every deal
  // weighs the same and its draws share its weight, so a row's probability is
  // outcomes[row] / total, exactly.
  std::array<int64_t, kOddsRows> outcomes{};
  std::array<int16_t, kOddsRows> figure{};  // what each row returns, in wagers
  int64_t total = 0;

  // The return in wagers times `total`: the sum of every row's outcomes
  // times its figure.
  int64_t ReturnTimesTotal() const;
};

// Every deal is held the way that returns the most on average (of equal
// holds, the one keeping more cards); the draw comes from the 47 cards not
// dealt.
PokerOdds DrawPokerOdds(const GameOptions& options);

// The 134,459 deals that differ by more than a change of suits: each one's
// cards in ascending order of (suit, rank), and how many of the 2,598,960
// deals it stands for.
void ForEachDealClass(const std::function<void(std::span<const Card, 5>, int)>& visit);

// `quillby odds [FILE]` with the words after "odds": the table on `out`, a
// refusal on `err`; the exit status.
int OddsCommand(const std::vector<std::string>& args, std::string& out, std::string& err);

// The table's return to player as a percentage with four decimals ("99.5439%").
std::string ReturnText(const PokerOdds& odds);

// The text padded with blanks to `width` on the left or the right, for the
// columns of quillby's tables; a longer text stays as it is.
std::string PadLeft(const std::string& text, size_t width);
std::string PadRight(const std::string& text, size_t width);
