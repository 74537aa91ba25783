// Blackjack's house edge under the table's own rules, with the table's own
// settlement, dealer and shoe (casino/blackjack, casino/card_shoe).
//
//   bench_blackjack_edge [--fresh] [HANDS [SEED]]
//
// First the caller's strategy is derived exactly: for every set of the
// caller's cards and every open dealer card, hit or stand, whichever returns
// more on average when the cards still to come are drawn from a fresh deck
// less the cards in view (the caller's and the dealer's open card). The dealer
// draws the hole card only after the caller's turn, as at the table. That
// gives the exact return of the first hand after a reshuffle. Then HANDS hands
// (default 100 million) are played with that strategy at one seat, from the
// table's one deck, reshuffled before a hand once more than 42 cards are
// dealt, with the generator seeded by SEED (default 1): the house edge over
// the whole deck, with its 95% error bar from batches of hands. With --fresh
// the deck is shuffled again before every hand instead, so the simulation
// checks the exact figure.
#include <array>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

#include "casino/blackjack.h"
#include "casino/card_shoe.h"

namespace {

// The cards by what they count: 1 the ace, 2-9, 10 the ten and the court cards.
constexpr int kValues = 10;
using Deck = std::array<int, kValues + 1>;  // cards left of each value, index 1-10

constexpr Deck kFullDeck = {0, 4, 4, 4, 4, 4, 4, 4, 4, 4, 16};

int ValueOf(int rank) {
  return rank < 10 ? rank : 10;
}

double Payoff(HandResult result) {
  switch (result) {
    case HandResult::kNatural:
      return 2;
    case HandResult::kWin:
    case HandResult::kDealerBusted:
      return 1;
    case HandResult::kPush:
      return 0;
    default:
      return -1;
  }
}

// The caller's cards as counts of each value.
using Cards = std::array<int, kValues + 1>;

uint64_t Key(const Cards& cards, int open) {
  uint64_t key = static_cast<uint64_t>(open);
  for (int value = 1; value <= kValues; ++value)
    key = key * 6 + static_cast<uint64_t>(cards[value]);
  return key;
}

int CardCount(const Cards& cards) {
  int n = 0;
  for (int value = 1; value <= kValues; ++value) n += cards[value];
  return n;
}

// Up to four card values in ascending order as one number.
constexpr int kCardCodes = 11 * 11 * 11 * 11;

int CardCode(const Cards& cards) {
  int code = 0;
  for (int value = 1; value <= kValues; ++value) {
    for (int i = 0; i < cards[value]; ++i) code = code * 11 + value;
  }
  return code;
}

// A table hand holding the cards, slot 1 on.
Hand HandOf(const Cards& cards) {
  Hand hand;
  int slot = 1;
  for (int value = 1; value <= kValues; ++value) {
    for (int i = 0; i < cards[value]; ++i) hand.Slot(slot++).rank = static_cast<int16_t>(value);
  }
  return hand;
}

class Strategy {
 public:
  // The average return of the caller's best play from these cards.
  double Best(const Cards& cards, int open) {
    const uint64_t key = Key(cards, open);
    if (auto found = best_.find(key); found != best_.end()) return found->second;
    const double stand = Stand(cards, open);
    double best = stand;
    if (CardCount(cards) < 5) {
      const double hit = Hit(cards, open);
      hits_[key] = hit > stand;
      if (hit > stand) best = hit;
    }
    best_[key] = best;
    return best;
  }

  bool Hits(const Cards& cards, int open) const {
    auto found = hits_.find(Key(cards, open));
    return found != hits_.end() && found->second;
  }

  // Whether the decision for these cards was worked out (they can be reached).
  bool Knows(const Cards& cards, int open) const { return hits_.count(Key(cards, open)) != 0; }

  // The decisions for the table's hands, looked up by the values of the
  // caller's two to four cards in ascending order.
  std::vector<uint8_t> HitTable() const {
    std::vector<uint8_t> table(kValues * kCardCodes, 0);
    for (const auto& [key, hit] : hits_) {
      uint64_t rest = key;
      Cards cards{};
      for (int value = kValues; value >= 1; --value, rest /= 6)
        cards[value] = static_cast<int>(rest % 6);
      const int open = static_cast<int>(rest);
      table[(open - 1) * kCardCodes + CardCode(cards)] = hit ? 1 : 0;
    }
    return table;
  }

 private:
  Deck Left(const Cards& cards, int open) const {
    Deck deck = kFullDeck;
    for (int value = 1; value <= kValues; ++value) deck[value] -= cards[value];
    --deck[open];
    return deck;
  }

  double Hit(Cards cards, int open) {
    const Deck deck = Left(cards, open);
    int left = 0;
    for (int value = 1; value <= kValues; ++value) left += deck[value];
    double sum = 0;
    for (int value = 1; value <= kValues; ++value) {
      if (deck[value] == 0) continue;
      ++cards[value];
      const double p = static_cast<double>(deck[value]) / left;
      sum += p * (HandValue(HandOf(cards)) > 21 ? -1.0 : Best(cards, open));
      --cards[value];
    }
    return sum;
  }

  double Stand(const Cards& cards, int open) {
    Deck deck = Left(cards, open);
    const Hand player = HandOf(cards);
    Hand dealer;
    dealer.Slot(2).rank = static_cast<int16_t>(open);
    return DealerFrom(player, dealer, 1, deck);
  }

  // The dealer's hole card goes to slot 1, the draws to slots 3 on.
  double DealerFrom(const Hand& player, Hand& dealer, int slot, Deck& deck) {
    if (slot != 1 && !DealerDraws(dealer)) return Payoff(DecideHand(player, dealer));
    int left = 0;
    for (int value = 1; value <= kValues; ++value) left += deck[value];
    double sum = 0;
    for (int value = 1; value <= kValues; ++value) {
      if (deck[value] == 0) continue;
      const double p = static_cast<double>(deck[value]) / left;
      --deck[value];
      dealer.Slot(slot).rank = static_cast<int16_t>(value);
      sum += p * DealerFrom(player, dealer, slot == 1 ? 3 : slot + 1, deck);
      dealer.Slot(slot).rank = 0;
      ++deck[value];
    }
    return sum;
  }

  std::unordered_map<uint64_t, double> best_;
  std::unordered_map<uint64_t, bool> hits_;
};

// The exact return of a hand from a fresh deck, over the caller's two cards
// and the dealer's open card in the order they are dealt.
double FreshDeckReturn(Strategy& strategy) {
  double sum = 0;
  Deck deck = kFullDeck;
  for (int first = 1; first <= kValues; ++first) {
    const double p1 = deck[first] / 52.0;
    --deck[first];
    for (int second = 1; second <= kValues; ++second) {
      const double p2 = deck[second] / 51.0;
      --deck[second];
      for (int open = 1; open <= kValues; ++open) {
        const double p3 = deck[open] / 50.0;
        if (p3 == 0) continue;
        Cards cards{};
        ++cards[first];
        ++cards[second];
        sum += p1 * p2 * p3 * strategy.Best(cards, open);
      }
      ++deck[second];
    }
    ++deck[first];
  }
  return sum;
}

Cards CardsOf(const Hand& hand) {
  Cards cards{};
  for (const Card& card : hand.cards) {
    if (card.rank != 0) ++cards[ValueOf(card.rank)];
  }
  return cards;
}

// One hand at the table: the caller's two cards, the dealer's open card, the
// caller's turn (standing at five cards), the hole card and the dealer's turn
// unless the caller busted.
double PlayHand(const std::vector<uint8_t>& hits, bool fresh, CardShoe& shoe,
                std::mt19937_64& random) {
  if (fresh) {
    ResetShoe(shoe);
  } else {
    ReshuffleBeforeHand(shoe);
  }
  Hand player;
  Hand dealer;
  DealCard(shoe, random, player, 1);
  DealCard(shoe, random, player, 2);
  DealCard(shoe, random, dealer, 2);
  const int open = ValueOf(dealer.Slot(2).rank);
  bool busted = false;
  const auto hit = [&] { return hits[(open - 1) * kCardCodes + CardCode(CardsOf(player))] != 0; };
  for (int next = 3; next <= 5 && hit(); ++next) {
    DealCard(shoe, random, player, next);
    if (HandValue(player) > 21) {
      busted = true;
      break;
    }
  }
  if (!busted) {
    DealCard(shoe, random, dealer, 1);
    for (int next = 3; DealerDraws(dealer); ++next) DealCard(shoe, random, dealer, next);
  }
  return Payoff(DecideHand(player, dealer));
}

// The decisions for two, three and four cards by total (soft when an ace
// counts 11) and open card: H hit, S stand, h or s when most such hands hit
// or stand but not all, '.' when the total cannot be reached.
void PrintStrategy(const Strategy& strategy) {
  for (int count = 2; count <= 4; ++count) {
    std::printf("\nWith %d cards   dealer shows  A  2  3  4  5  6  7  8  9 10\n", count);
    for (int soft = 0; soft <= 1; ++soft) {
      for (int total = soft ? 12 : 4; total <= 21; ++total) {
        std::string line;
        bool any = false;
        for (int open : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}) {
          int hits = 0;
          int hands = 0;
          // Every set of `count` card values.
          Cards cards{};
          auto each = [&](auto& self, int from, int left) -> void {
            if (left == 0) {
              const Hand hand = HandOf(cards);
              int hard = 0;
              for (int value = 1; value <= kValues; ++value) hard += value * cards[value];
              const int value = HandValue(hand);
              if (value != total || (value != hard) != (soft == 1)) return;
              if (!strategy.Knows(cards, open)) return;
              ++hands;
              hits += strategy.Hits(cards, open) ? 1 : 0;
              return;
            }
            for (int value = from; value <= kValues; ++value) {
              ++cards[value];
              if (cards[value] <= kFullDeck[value]) self(self, value, left - 1);
              --cards[value];
            }
          };
          each(each, 1, count);
          char mark = '.';
          if (hands > 0) {
            any = true;
            if (hits == hands) {
              mark = 'H';
            } else if (hits == 0) {
              mark = 'S';
            } else {
              mark = 2 * hits > hands ? 'h' : 's';
            }
          }
          line += "  ";
          line += mark;
        }
        if (any)
          std::printf("  %s %2d                %s\n", soft ? "soft" : "hard", total, line.c_str());
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const bool fresh = argc > 1 && std::string(argv[1]) == "--fresh";
  const int first = fresh ? 2 : 1;
  const int64_t hands = argc > first ? std::strtoll(argv[first], nullptr, 10) : 100000000;
  const uint64_t seed = argc > first + 1 ? std::strtoull(argv[first + 1], nullptr, 10) : 1;
  if (hands <= 0) {
    std::fprintf(stderr, "usage: bench_blackjack_edge [--fresh] [HANDS [SEED]]\n");
    return 2;
  }

  Strategy strategy;
  const double exact = FreshDeckReturn(strategy);
  std::printf("Exact return of a hand from a fresh deck: %+.4f%% (house edge %.4f%%)\n",
              100 * exact, -100 * exact);

  // Batches of hands give the error bar; hands from one deck are not quite
  // independent, batches of many hands nearly are.
  constexpr int64_t kBatches = 1000;
  const int64_t batchSize = hands / kBatches > 0 ? hands / kBatches : 1;
  const std::vector<uint8_t> hits = strategy.HitTable();
  CardShoe shoe;
  ResetShoe(shoe);
  std::mt19937_64 random(seed);
  double sum = 0;
  double batchSquares = 0;
  int64_t batches = 0;
  int64_t played = 0;
  while (played < hands) {
    double batch = 0;
    int64_t n = 0;
    for (; n < batchSize && played < hands; ++n, ++played)
      batch += PlayHand(hits, fresh, shoe, random);
    sum += batch;
    if (n == batchSize) {
      batchSquares += (batch / n) * (batch / n);
      ++batches;
    }
  }
  const double mean = sum / static_cast<double>(played);
  double bar = 0;
  if (batches > 1) {
    const double meanOfBatches = mean;
    const double variance =
        (batchSquares / batches - meanOfBatches * meanOfBatches) * batches / (batches - 1);
    bar = 1.96 * std::sqrt(variance / batches);
  }
  std::printf("Simulated: %" PRId64 " hands, seed %" PRIu64
              "%s: return %+.4f%%, house edge %.3f%% +/- %.3f%% (95%%)\n",
              played, seed, fresh ? ", a fresh deck each hand" : "", 100 * mean, -100 * mean,
              100 * bar);
  PrintStrategy(strategy);
  return 0;
}
