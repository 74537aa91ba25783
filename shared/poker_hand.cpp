/*
 * Scores a five-card hand and looks up what it pays. EvaluateHand sorts the ranks, scores groups
 * of equal ranks, and tests for a straight or flush only when there is no group. PayFigure then
 * takes that result and picks the figure from the game options. IsStraight relies on the ranks
 * being sorted already.
 */
#include "shared/poker_hand.h"

#include <array>
#include <utility>

namespace {

constexpr int kCards = 5;

const std::array<const char*, 13> kPluralNames = {"Aces",  "Duces",  "Threes", "Fours", "Fives",
                                                  "Sixes", "Sevens", "Eights", "Nines", "Tens",
                                                  "Jacks", "Queens", "Kings"};

bool IsStraight(std::span<const Card, 5> cards) {
  // With an ace lowest, the other four run on from 2 (A-2-3-4-5) or from
  // 10 (10-J-Q-K-A); nothing else wraps past the ace.
  const bool aceLow = cards[0].rank == 1;
  if (aceLow && cards[1].rank != 2 && cards[1].rank != 10) return false;
  // After an ace the loop starts at index 2, as the step from the ace to the second card was
  // settled above.
  for (int i = aceLow ? 2 : 1; i < kCards; ++i) {
    if (cards[i].rank != cards[i - 1].rank + 1) return false;
  }
  return true;
}

bool IsFlush(std::span<const Card, 5> cards) {
  for (int i = 1; i < kCards; ++i) {
    if (cards[i].suit != cards[0].suit) return false;
  }
  return true;
}

}  // namespace

HandEvaluation EvaluateHand(std::span<Card, 5> cards) {
  // An exchange sort of the ranks alone: five passes over the four neighbours.
  for (int pass = 0; pass < kCards; ++pass) {
    for (int i = 0; i + 1 < kCards; ++i) {
      // Leaving the suits in place does not affect IsFlush, which asks only whether all five are
      // equal.
      if (cards[i].rank > cards[i + 1].rank) std::swap(cards[i].rank, cards[i + 1].rank);
    }
  }
  HandEvaluation evaluation;
  // count[i] is the size of the group led by card i; leader[j] turns false once an earlier card
  // has claimed j, so no group is counted twice. Ranks 3,3,3,9,9 end as counts 3,1,1,2,1 with
  // groupRank 9.
  std::array<int, kCards> count{1, 1, 1, 1, 1};
  std::array<bool, kCards> leader{true, true, true, true, true};
  for (int i = 0; i < kCards; ++i) {
    for (int j = i + 1; j < kCards; ++j) {
      if (leader[i] && cards[i].rank == cards[j].rank) {
        ++count[i];
        evaluation.groupRank = cards[i].rank;
        leader[j] = false;
      }
    }
  }
  // Group scores add up: two pairs give 2 + 2 = 4, three of a kind with a pair 6 + 2 = 8.
  int score = 0;
  for (int n : count) {
    if (n == 4) score += 10;
    if (n == 3) score += 6;
    if (n == 2) score += 2;
  }
  if (score == 0) {
    const bool straight = IsStraight(cards);
    const bool flush = IsFlush(cards);
    if (straight && flush) {
      // Sorted ranks 1,10,11,12,13 in one suit score 20; 1 to 5 score 16, as the last rank is 5.
      score = cards[0].rank == 1 && cards[kCards - 1].rank == 13 ? 20 : 16;
    } else if (straight) {
      score = 12;
    } else if (flush) {
      score = 14;
    }
  }
  evaluation.handScore = static_cast<int16_t>(score);
  return evaluation;
}

PaidHand PayFigure(const GameOptions& o, HandEvaluation evaluation) {
  PaidHand paid{evaluation.handScore, 0};
  switch (evaluation.handScore) {
    case 2:
      // Aces have rank 1 and would fail the comparison, hence their own test. With a minimum of
      // 11, a pair of tens becomes 0 and a pair of jacks returns 1.
      if (evaluation.groupRank == 1 || evaluation.groupRank >= o.minWinningPair) {
        paid.figure = 1;
      } else {
        paid.handScore = 0;
      }
      break;
    case 4:
      paid.figure = o.payTwoPair;
      break;
    case 6:
      paid.figure = o.payThreeOfKind;
      break;
    case 8:
      paid.figure = o.payFullHouse;
      break;
    case 10:
      paid.figure = o.payFourOfKind;
      break;
    case 12:
      paid.figure = o.payStraight;
      break;
    case 14:
      paid.figure = o.payFlush;
      break;
    case 16:
      paid.figure = o.payStraightFlush;
      break;
    case 20:
      paid.figure = o.payRoyalFlush;
      break;
    default:
      paid.handScore = 0;
      break;
  }
  return paid;
}

const char* PluralRankName(int rank) {
  return rank >= 1 && rank <= 13 ? kPluralNames[rank - 1] : nullptr;
}
