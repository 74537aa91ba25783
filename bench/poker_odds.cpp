// Times quillby odds' exact Draw Poker solver against the approach the best
// known public solvers describe, on the same pay table and the game's own
// evaluation, and checks that both give the same figures.
//
//   bench_poker_odds [RUNS]
//
// The comparison: evaluate each of the 2,598,960 hands once and count it, by
// row, under every one of its 32 subsets; then for each of the 134,459 deals
// that differ by more than a change of suits and each of its 32 holds, add
// and subtract the counts of the hold joined with every subset of the
// discards (inclusion and exclusion, 243 look-ups a deal), and keep the hold
// that returns the most. quillby odds instead counts only per class of sets
// of up to four cards, reads the 32 subsets of a deal once and turns them
// into the 32 holds with one subset transform, on pay-weighted sums.
#include <algorithm>
#include <array>
#include <bit>
#include <chrono>
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <numeric>
#include <vector>

#include "shared/poker_hand.h"
#include "sysop/odds.h"

namespace {

constexpr int kDeck = 52;
constexpr int kHand = 5;
constexpr int kHolds = 32;

constexpr auto kChoose = [] {
  std::array<std::array<int64_t, kHand + 1>, kDeck + 1> c{};
  for (int n = 0; n <= kDeck; ++n) {
    c[n][0] = 1;
    for (int k = 1; k <= kHand; ++k) c[n][k] = n == 0 ? 0 : c[n - 1][k - 1] + c[n - 1][k];
  }
  return c;
}();

// The same common weight of a deal's draws as the solver's: the least
// common multiple of C(47, 0..5).
constexpr int64_t kDrawWeight = [] {
  int64_t weight = 1;
  for (int j = 0; j <= kHand; ++j) weight = std::lcm(weight, kChoose[kDeck - kHand][j]);
  return weight;
}();

using RowCounts = std::array<int32_t, kOddsRows>;

int NumberOf(const Card& card) {
  return (card.suit - 1) * 13 + card.rank - 1;
}

Card CardOf(int number) {
  return Card{static_cast<int16_t>(number % 13 + 1), static_cast<int16_t>(number / 13 + 1)};
}

PokerOdds ComparisonOdds(const GameOptions& options) {
  PokerOdds odds;
  odds.figure = OddsRowFigures(options);
  // counts[k][index of a k-card set] by row; the five-card sets keep their row.
  std::array<std::vector<RowCounts>, kHand> counts;
  for (int k = 0; k < kHand; ++k) counts[k].assign(kChoose[kDeck][k], RowCounts{});
  std::vector<uint8_t> rowOf(kChoose[kDeck][kHand]);
  int c[kHand];
  for (c[4] = 4; c[4] < kDeck; ++c[4]) {
    for (c[3] = 3; c[3] < c[4]; ++c[3]) {
      for (c[2] = 2; c[2] < c[3]; ++c[2]) {
        for (c[1] = 1; c[1] < c[2]; ++c[1]) {
          for (c[0] = 0; c[0] < c[1]; ++c[0]) {
            std::array<Card, kHand> hand;
            for (int i = 0; i < kHand; ++i) hand[i] = CardOf(c[i]);
            const int row = OddsRow(PayFigure(options, EvaluateHand(hand)).handScore);
            int64_t index = 0;
            for (int i = 0; i < kHand; ++i) index += kChoose[c[i]][i + 1];
            rowOf[index] = static_cast<uint8_t>(row);
            for (int subset = 0; subset < kHolds - 1; ++subset) {
              int64_t at = 0;
              int size = 0;
              for (int i = 0; i < kHand; ++i) {
                if (subset >> i & 1) at += kChoose[c[i]][++size];
              }
              ++counts[size][at][row];
            }
          }
        }
      }
    }
  }

  ForEachDealClass([&](std::span<const Card, 5> deal, int deals) {
    int cards[kHand];
    for (int i = 0; i < kHand; ++i) cards[i] = NumberOf(deal[i]);
    // The rows of a hold's final hands: the hands containing the hold and
    // each subset of the discards, added and subtracted in turn.
    const auto drawn = [&](int hold) {
      std::array<int64_t, kOddsRows> rows{};
      const int discards = (kHolds - 1) & ~hold;
      for (int extra = discards;; extra = (extra - 1) & discards) {
        const int subset = hold | extra;
        int64_t at = 0;
        int size = 0;
        for (int i = 0; i < kHand; ++i) {
          if (subset >> i & 1) at += kChoose[cards[i]][++size];
        }
        const int64_t sign = std::popcount(static_cast<unsigned>(extra)) % 2 ? -1 : 1;
        if (size == kHand) {
          rows[rowOf[at]] += sign;
        } else {
          for (int row = 0; row < kOddsRows; ++row) rows[row] += sign * counts[size][at][row];
        }
        if (extra == 0) break;
      }
      return rows;
    };
    int best = -1;
    int64_t bestReturn = 0;
    std::array<int64_t, kOddsRows> bestRows{};
    // Holds keeping more cards first, as the solver orders them.
    for (int kept = kHand; kept >= 0; --kept) {
      for (int hold = kHolds - 1; hold >= 0; --hold) {
        if (std::popcount(static_cast<unsigned>(hold)) != kept) continue;
        const std::array<int64_t, kOddsRows> rows = drawn(hold);
        int64_t sum = 0;
        for (int row = 0; row < kOddsRows; ++row) sum += rows[row] * odds.figure[row];
        const int64_t average = sum * (kDrawWeight / kChoose[kDeck - kHand][kHand - kept]);
        if (best < 0 || average > bestReturn) {
          best = hold;
          bestReturn = average;
          bestRows = rows;
        }
      }
    }
    const int kept = std::popcount(static_cast<unsigned>(best));
    const int64_t weight = deals * (kDrawWeight / kChoose[kDeck - kHand][kHand - kept]);
    for (int row = 0; row < kOddsRows; ++row) odds.outcomes[row] += bestRows[row] * weight;
    odds.total += deals * kDrawWeight;
  });
  return odds;
}

template <typename Solve>
double MedianSeconds(int runs, Solve&& solve, PokerOdds& result) {
  std::vector<double> seconds;
  for (int i = 0; i < runs; ++i) {
    const auto start = std::chrono::steady_clock::now();
    result = solve();
    seconds.push_back(
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  std::sort(seconds.begin(), seconds.end());
  return seconds[seconds.size() / 2];
}

GameOptions PayTable(int16_t minWinningPair, std::array<int16_t, 8> pays) {
  GameOptions o;
  o.minWinningPair = minWinningPair;
  o.payTwoPair = pays[0];
  o.payThreeOfKind = pays[1];
  o.payStraight = pays[2];
  o.payFlush = pays[3];
  o.payFullHouse = pays[4];
  o.payFourOfKind = pays[5];
  o.payStraightFlush = pays[6];
  o.payRoyalFlush = pays[7];
  return o;
}

double Percent(const PokerOdds& odds) {
  return 100.0 * static_cast<double>(odds.ReturnTimesTotal()) / static_cast<double>(odds.total);
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::atoi(argv[1]) : 5;
  if (runs <= 0) {
    std::fprintf(stderr, "usage: bench_poker_odds [RUNS]\n");
    return 2;
  }
  const GameOptions nineSix = PayTable(11, {2, 3, 4, 6, 9, 25, 50, 800});
  PokerOdds solver;
  PokerOdds comparison;
  const double solverSeconds = MedianSeconds(
      runs, [&] { return DrawPokerOdds(nineSix); }, solver);
  const double comparisonSeconds = MedianSeconds(
      runs, [&] { return ComparisonOdds(nineSix); }, comparison);
  std::printf("9/6 jacks or better, median of %d runs on one core\n", runs);
  std::printf("  quillby odds                  %8.1f ms\n", 1000 * solverSeconds);
  std::printf("  per-hold inclusion-exclusion  %8.1f ms  (%.1f times as long)\n",
              1000 * comparisonSeconds, comparisonSeconds / solverSeconds);

  // Both ways agree, row by row, on tables that test each part of the rules.
  struct Table {
    const char* name;
    GameOptions options;
  };
  const Table tables[] = {
      {"9/6 jacks or better", nineSix},
      {"8/5 jacks or better", PayTable(11, {2, 3, 4, 5, 8, 25, 50, 800})},
      {"all zero", GameOptions{}},
      {"the editor's lowest", PayTable(13, {2, 3, 4, 15, 10, 35, 100, 200})},
      {"9/6 as the editor corrects it", PayTable(11, {2, 3, 4, 15, 10, 35, 100, 800})},
      {"9/6 with pair rank 14", PayTable(14, {2, 3, 4, 6, 9, 25, 50, 800})},
      {"9/6 with royal flush -800", PayTable(11, {2, 3, 4, 6, 9, 25, 50, -800})},
  };
  bool agree = true;
  for (const Table& table : tables) {
    solver = DrawPokerOdds(table.options);
    comparison = ComparisonOdds(table.options);
    const bool same = solver.outcomes == comparison.outcomes && solver.total == comparison.total;
    agree = agree && same;
    std::printf("  %-32s %9.4f%%  %s\n", table.name, Percent(solver),
                same ? "both agree" : "THEY DISAGREE");
  }
  return agree ? 0 : 1;
}
