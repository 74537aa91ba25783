#include "sysop/odds.h"

#include <bit>
#include <numeric>
#include <utility>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "shared/file_names.h"
#include "shared/game_options.h"
#include "shared/poker_hand.h"

// Cards are numbered 0-51 here, (suit - 1) x 13 + rank - 1, so a set of cards
// is also four 13-bit rank masks, one per suit. Changing suits changes no
// hand's category, so two sets whose masks are the same four in another order
// count alike; sorting the masks gives each such class one canonical set.
//
// Of a deal, the hold H is drawn to from the 47 cards not dealt. The final
// hands that keep H and none of the discards D are, by inclusion and
// exclusion, the hands containing H, less those containing H and one discard,
// plus those containing H and two, and so on: a signed sum over the supersets
// of H within the deal of "hands containing this set", which depends only on
// the set's class. Those counts are made once per class for sets of up to
// four cards, and the 32 holds of a deal then take 32 look-ups and one
// subset transform.

namespace {

constexpr int kDeckSize = 52;
constexpr int kRanksPerSuit = 13;
constexpr int kSuits = 4;
constexpr int kHandSize = 5;
constexpr int kHolds = 1 << kHandSize;
constexpr int kLeftAfterDeal = kDeckSize - kHandSize;
constexpr size_t kDealClasses = 134459;

// C(n, k) for n 0-52 and k 0-5.
constexpr auto kChoose = [] {
  std::array<std::array<int64_t, kHandSize + 1>, kDeckSize + 1> c{};
  for (int n = 0; n <= kDeckSize; ++n) {
    c[n][0] = 1;
    for (int k = 1; k <= kHandSize; ++k) c[n][k] = n == 0 ? 0 : c[n - 1][k - 1] + c[n - 1][k];
  }
  return c;
}();

// Draws of each size share a deal's weight: a draw of j cards counts
// kDrawWeight / C(47, j), a whole number for every j.
constexpr int64_t kDrawWeight = [] {
  int64_t weight = 1;
  for (int j = 0; j <= kHandSize; ++j) weight = std::lcm(weight, kChoose[kLeftAfterDeal][j]);
  return weight;
}();

using RowCounts = std::array<int64_t, kOddsRows>;
using SuitMasks = std::array<uint16_t, kSuits>;

Card CardOf(int number) {
  return Card{static_cast<int16_t>(number % kRanksPerSuit + 1),
              static_cast<int16_t>(number / kRanksPerSuit + 1)};
}

// The index of a set of cards in ascending order among all sets of its size
// (the colexicographic rank).
int64_t SetIndex(const int* cards, int size) {
  int64_t index = 0;
  for (int i = 0; i < size; ++i) index += kChoose[cards[i]][i + 1];
  return index;
}

// Cards in one subset of a deal's five (bit i for card i).
constexpr auto kSubsetSize = [] {
  std::array<int, kHolds> size{};
  for (int subset = 1; subset < kHolds; ++subset) size[subset] = size[subset >> 1] + (subset & 1);
  return size;
}();

// The canonical set of a class: the masks in descending order, given to the
// suits in turn; its cards in ascending order. Returns how many there are.
int CanonicalCards(SuitMasks masks, int* cards) {
  const auto order = [&](int a, int b) {
    if (masks[a] < masks[b]) std::swap(masks[a], masks[b]);
  };
  order(0, 1);
  order(2, 3);
  order(0, 2);
  order(1, 3);
  order(1, 2);
  int size = 0;
  for (int suit = 0; suit < kSuits; ++suit) {
    for (unsigned ranks = masks[suit]; ranks != 0; ranks &= ranks - 1) {
      cards[size++] = suit * kRanksPerSuit + std::countr_zero(ranks);
    }
  }
  return size;
}

// The index of every subset of a deal's five cards.
void SubsetIndexes(const int* cards, int64_t* index) {
  index[0] = 0;
  for (int high = 0; high < kHandSize; ++high) {
    for (int low = 0; low < 1 << high; ++low) {
      index[low | 1 << high] = index[low] + kChoose[cards[high]][kSubsetSize[low] + 1];
    }
  }
}

// The classes of the sets of one size up to four: each set's class by its
// index, and each class's canonical set and number of sets.
struct SetClasses {
  std::vector<int32_t> classOf;
  std::vector<std::array<int, kHandSize - 1>> cards;
  std::vector<int64_t> members;
};

SetClasses ClassifySets(int size) {
  SetClasses sets;
  sets.classOf.assign(static_cast<size_t>(kChoose[kDeckSize][size]), -1);
  std::array<int, kHandSize - 1> set{};
  for (int i = 0; i < size; ++i) set[i] = i;
  for (;;) {
    SuitMasks masks{};
    for (int i = 0; i < size; ++i) {
      masks[set[i] / kRanksPerSuit] |= static_cast<uint16_t>(1 << set[i] % kRanksPerSuit);
    }
    std::array<int, kHandSize - 1> canonical{};
    CanonicalCards(masks, canonical.data());
    int32_t& id = sets.classOf[SetIndex(canonical.data(), size)];
    if (id < 0) {
      id = static_cast<int32_t>(sets.cards.size());
      sets.cards.push_back(canonical);
      sets.members.push_back(0);
    }
    ++sets.members[id];
    sets.classOf[SetIndex(set.data(), size)] = id;
    // The next set in lexicographic order.
    int i = size - 1;
    while (i >= 0 && set[i] == kDeckSize - size + i) --i;
    if (i < 0) break;
    ++set[i];
    for (int j = i + 1; j < size; ++j) set[j] = set[j - 1] + 1;
  }
  return sets;
}

// The cards of a set with one more card, kept in ascending order.
int WithCard(const int* cards, int size, int card, int* out) {
  int n = 0;
  for (int i = 0; i < size; ++i) {
    if (cards[i] == card) return 0;
    if (card < cards[i] && n == i) out[n++] = card;
    out[n++] = cards[i];
  }
  if (n == size) out[n++] = card;
  return n;
}

// The row of five cards by the game's evaluation and pay table.
int RowOf(const GameOptions& options, const int* numbers) {
  std::array<Card, kHandSize> hand;
  for (int i = 0; i < kHandSize; ++i) hand[i] = CardOf(numbers[i]);
  return OddsRow(PayFigure(options, EvaluateHand(hand)).handScore);
}

// Every class of deals as its four suit masks in descending order, with the
// number of deals in it.
template <typename Visit>
void ForEachDealMasks(Visit&& visit) {
  std::array<std::vector<uint16_t>, kHandSize + 1> masksOfSize;
  for (int mask = 0; mask < 1 << kRanksPerSuit; ++mask) {
    const int bits = std::popcount(static_cast<unsigned>(mask));  // at start-up only
    if (bits <= kHandSize) masksOfSize[bits].push_back(static_cast<uint16_t>(mask));
  }
  SuitMasks masks{};
  // Suit `suit` takes a mask no greater than the one before it.
  auto place = [&](auto& self, int suit, int left, uint16_t most) -> void {
    for (int bits = suit == kSuits - 1 ? left : 0; bits <= left; ++bits) {
      for (uint16_t mask : masksOfSize[bits]) {
        if (mask > most) break;
        masks[suit] = mask;
        if (suit < kSuits - 1) {
          self(self, suit + 1, left - bits, mask);
          continue;
        }
        // The suit changes that leave the masks as they are: each run of
        // equal masks can be reordered within itself.
        int stays = 1;
        for (int i = 1, run = 1; i < kSuits; ++i) {
          run = masks[i] == masks[i - 1] ? run + 1 : 1;
          stays *= run;
        }
        visit(masks, 24 / stays);
      }
    }
  };
  place(place, 0, kHandSize, static_cast<uint16_t>((1 << kRanksPerSuit) - 1));
}

// The holds of a deal, best first when returns are equal: more cards kept.
constexpr auto kHoldOrder = [] {
  std::array<int, kHolds> order{};
  int n = 0;
  for (int kept = kHandSize; kept >= 0; --kept) {
    for (int hold = kHolds - 1; hold >= 0; --hold) {
      if (kSubsetSize[hold] == kept) order[n++] = hold;
    }
  }
  return order;
}();

// Each class of deals once: its canonical cards, its row as dealt and how
// many deals it stands for.
struct Deal {
  std::array<int, kHandSize> cards;
  int row;
  int deals;
};

std::vector<Deal> DealsAsDealt(const GameOptions& options) {
  std::vector<Deal> deals;
  deals.reserve(kDealClasses);
  ForEachDealMasks([&](const SuitMasks& masks, int count) {
    Deal& deal = deals.emplace_back();
    CanonicalCards(masks, deal.cards.data());
    deal.row = RowOf(options, deal.cards.data());
    deal.deals = count;
  });
  return deals;
}

// For each class of sets of 0-4 cards: the five-card hands containing one
// set of it, by row, and what they return together.
struct HandsWithSets {
  std::array<SetClasses, kHandSize> sets;  // sizes 1-4
  std::array<std::vector<RowCounts>, kHandSize> hands;
  std::array<std::vector<int64_t>, kHandSize> returns;
};

HandsWithSets CountHandsWithSets(const std::vector<Deal>& deals,
                                 const std::array<int16_t, kOddsRows>& figure) {
  HandsWithSets with;
  for (int size = 1; size < kHandSize; ++size) with.sets[size] = ClassifySets(size);
  // Four cards: every hand holds five sets of four, so the hands of a class
  // of four, summed over its members, are the hands of all deals counted
  // once for each four-card set of that class they hold.
  constexpr int kFour = kHandSize - 1;
  with.hands[kFour].assign(with.sets[kFour].cards.size(), RowCounts{});
  for (const Deal& deal : deals) {
    int64_t index[kHolds];
    SubsetIndexes(deal.cards.data(), index);
    for (int left = 0; left < kHandSize; ++left) {
      const int four = (kHolds - 1) & ~(1 << left);
      with.hands[kFour][with.sets[kFour].classOf[index[four]]][deal.row] += deal.deals;
    }
  }
  for (size_t id = 0; id < with.hands[kFour].size(); ++id) {
    for (int64_t& count : with.hands[kFour][id]) count /= with.sets[kFour].members[id];
  }
  // Fewer cards: the hands of each set one card bigger, each hand reached
  // once through each of its cards outside the set.
  for (int size = kFour - 1; size >= 0; --size) {
    const size_t classes = size == 0 ? 1 : with.sets[size].cards.size();
    with.hands[size].assign(classes, RowCounts{});
    for (size_t id = 0; id < classes; ++id) {
      const int* cards = size == 0 ? nullptr : with.sets[size].cards[id].data();
      RowCounts& counts = with.hands[size][id];
      for (int card = 0; card < kDeckSize; ++card) {
        int bigger[kHandSize];
        if (WithCard(cards, size, card, bigger) == 0) continue;
        const RowCounts& more =
            with.hands[size + 1][with.sets[size + 1].classOf[SetIndex(bigger, size + 1)]];
        for (int row = 0; row < kOddsRows; ++row) counts[row] += more[row];
      }
      for (int64_t& count : counts) count /= kHandSize - size;
    }
  }
  for (int size = 0; size < kHandSize; ++size) {
    for (const RowCounts& counts : with.hands[size]) {
      int64_t sum = 0;
      for (int row = 0; row < kOddsRows; ++row) sum += counts[row] * figure[row];
      with.returns[size].push_back(sum);
    }
  }
  return with;
}

// What one draw of a hold weighs, by the cards it keeps.
int64_t DrawWeight(int hold) {
  return kDrawWeight / kChoose[kLeftAfterDeal][kHandSize - kSubsetSize[hold]];
}

// The hold of a deal that returns the most, and the rows of its draws with
// the weight each draw carries.
struct BestHold {
  RowCounts rows{};
  int64_t weight = 0;
};

BestHold FindBestHold(const Deal& deal, const HandsWithSets& with,
                      const std::array<int16_t, kOddsRows>& figure) {
  int64_t index[kHolds];
  SubsetIndexes(deal.cards.data(), index);
  // value[T] becomes the return of the hands keeping T and no other card of the deal.
  int32_t classOf[kHolds];
  int64_t value[kHolds];
  value[0] = with.returns[0][0];
  value[kHolds - 1] = figure[deal.row];
  for (int subset = 1; subset < kHolds - 1; ++subset) {
    const int size = kSubsetSize[subset];
    classOf[subset] = with.sets[size].classOf[index[subset]];
    value[subset] = with.returns[size][classOf[subset]];
  }
  for (int bit = 1; bit < kHolds; bit <<= 1) {
    for (int subset = 0; subset < kHolds; ++subset) {
      if (!(subset & bit)) value[subset] -= value[subset | bit];
    }
  }
  // A hold's average return, times kDrawWeight.
  int best = kHoldOrder[0];
  int64_t bestReturn = value[best] * DrawWeight(best);
  for (int hold : kHoldOrder) {
    const int64_t average = value[hold] * DrawWeight(hold);
    if (average > bestReturn) {
      best = hold;
      bestReturn = average;
    }
  }
  // The rows of the best hold's final hands, by the same signed sum.
  BestHold result;
  result.weight = deal.deals * DrawWeight(best);
  const int discards = (kHolds - 1) & ~best;
  for (int extra = discards;; extra = (extra - 1) & discards) {
    const int subset = best | extra;
    const int64_t sign = kSubsetSize[extra] % 2 ? -1 : 1;
    if (subset == kHolds - 1) {
      result.rows[deal.row] += sign;
    } else {
      const int size = kSubsetSize[subset];
      const RowCounts& counts = with.hands[size][size == 0 ? 0 : classOf[subset]];
      for (int row = 0; row < kOddsRows; ++row) result.rows[row] += sign * counts[row];
    }
    if (extra == 0) break;
  }
  return result;
}

// numerator / denominator x scale with `places` decimals, rounded half away
// from zero, worked out exactly in whole numbers.
std::string DecimalText(int64_t numerator, int64_t denominator, int64_t scale, int places) {
  const bool negative = numerator < 0;
  const int64_t whole = (negative ? -numerator : numerator) / denominator;
  const int64_t part = (negative ? -numerator : numerator) % denominator;
  int64_t integer = whole * scale + part * scale / denominator;
  int64_t rest = part * scale % denominator;
  std::string digits;
  for (int i = 0; i < places; ++i) {
    rest *= 10;
    digits += static_cast<char>('0' + rest / denominator);
    rest %= denominator;
  }
  // Half or more of the last place rounds up.
  if (2 * rest >= denominator) {
    int i = places - 1;
    while (i >= 0 && digits[i] == '9') digits[i--] = '0';
    if (i >= 0) {
      ++digits[i];
    } else {
      ++integer;
    }
  }
  const bool zero = integer == 0 && digits.find_first_not_of('0') == std::string::npos;
  std::string text = (negative && !zero ? "-" : "") + IntText(integer);
  return places > 0 ? text + "." + digits : text;
}

std::string PairRowName(int16_t minWinningPair) {
  if (minWinningPair <= 2) return "Any pair";
  if (minWinningPair > 13) return "Pair of aces";
  return std::string(PluralRankName(minWinningPair)) + " or better";
}

std::string OddsTable(const std::string& file, const GameOptions& options, const PokerOdds& odds) {
  const std::array<std::string, kOddsRows> names = {
      "Royal flush",     "Straight flush", "Four of a kind",
      "Full house",      "Flush",          "Straight",
      "Three of a kind", "Two pair",       PairRowName(options.minWinningPair),
      "Nothing"};
  std::string text = "Draw Poker odds of " + file + ", with the best hold on every deal\n" +
                     "(a hand returns its pay times the wager)\n\n" + PadRight("Hand", 18) +
                     PadLeft("Pays", 6) + PadLeft("Probability", 15) + PadLeft("Return", 12) + "\n";
  for (int row = 0; row < kOddsRows; ++row) {
    const int64_t outcomes = odds.outcomes[row];
    text += PadRight(names[row], 18) + PadLeft(IntText(odds.figure[row]), 6) +
            PadLeft(DecimalText(outcomes, odds.total, 1, 10), 15) +
            PadLeft(DecimalText(outcomes * odds.figure[row], odds.total, 100, 4) + "%", 12) + "\n";
  }
  return text + "Return to player: " + DecimalText(odds.ReturnTimesTotal(), odds.total, 100, 4) +
         "%\n";
}

}  // namespace

int OddsRow(int16_t paidScore) {
  switch (paidScore) {
    case 20:
      return 0;
    case 16:
      return 1;
    case 10:
      return 2;
    case 8:
      return 3;
    case 14:
      return 4;
    case 12:
      return 5;
    case 6:
      return 6;
    case 4:
      return 7;
    case 2:
      return 8;
    default:
      return 9;
  }
}

std::array<int16_t, kOddsRows> OddsRowFigures(const GameOptions& options) {
  std::array<int16_t, kOddsRows> figure{};
  // A pair of aces stands for every qualifying pair.
  for (int16_t score : {20, 16, 10, 8, 14, 12, 6, 4, 2}) {
    figure[OddsRow(score)] = PayFigure(options, {score, 1}).figure;
  }
  return figure;
}

int64_t PokerOdds::ReturnTimesTotal() const {
  int64_t sum = 0;
  for (int row = 0; row < kOddsRows; ++row) sum += outcomes[row] * figure[row];
  return sum;
}

void ForEachDealClass(const std::function<void(std::span<const Card, 5>, int)>& visit) {
  ForEachDealMasks([&](const SuitMasks& masks, int deals) {
    std::array<int, kHandSize> numbers;
    CanonicalCards(masks, numbers.data());
    std::array<Card, kHandSize> cards;
    for (int i = 0; i < kHandSize; ++i) cards[i] = CardOf(numbers[i]);
    visit(cards, deals);
  });
}

PokerOdds DrawPokerOdds(const GameOptions& options) {
  PokerOdds odds;
  odds.figure = OddsRowFigures(options);
  const std::vector<Deal> deals = DealsAsDealt(options);
  const HandsWithSets counts = CountHandsWithSets(deals, odds.figure);
  for (const Deal& deal : deals) {
    const BestHold best = FindBestHold(deal, counts, odds.figure);
    for (int row = 0; row < kOddsRows; ++row) odds.outcomes[row] += best.rows[row] * best.weight;
    odds.total += deal.deals * kDrawWeight;
  }
  return odds;
}

int OddsCommand(const std::vector<std::string>& args, std::string& out, std::string& err) {
  if (args.size() > 1) {
    err = "usage: quillby odds [FILE]\n";
    return 2;
  }
  const std::string file = args.empty() ? kGameOptionsFile : args[0];
  std::string contents;
  try {
    contents = ReadWholeFile(file);
  } catch (const FileError& error) {
    err = std::string("quillby odds: ") + error.what() + "\n";
    return 1;
  }
  if (contents.size() < game_options_layout::kSize) {
    err = "quillby odds: " + file + " holds " + IntText(contents.size()) +
          " bytes; game options are " + IntText(game_options_layout::kSize) + "\n";
    return 1;
  }
  const GameOptions options =
      DecodeGameOptions(Bytes(contents.begin(), contents.begin() + game_options_layout::kSize));
  out = OddsTable(file, options, DrawPokerOdds(options));
  return 0;
}

std::string ReturnText(const PokerOdds& odds) {
  return DecimalText(odds.ReturnTimesTotal(), odds.total, 100, 4) + "%";
}

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() < width ? std::string(width - text.size(), ' ') + text : text;
}

std::string PadRight(const std::string& text, size_t width) {
  return text.size() < width ? text + std::string(width - text.size(), ' ') : text;
}
