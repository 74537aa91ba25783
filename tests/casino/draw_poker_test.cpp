// Draw Poker: the pair name, the evaluation of hands, the payment lines, the
// pay-table screen and whole hands on a scripted caller.
#include "casino/draw_poker.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "tests/casino/game_visit.h"

namespace {

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

// Each figure is the whole return per coin, the wager included: a flush at 6 on a wager of 10
// returns 60, a win of 50. The lowest paying pair is the one value that the tests vary.
GameOptions PayTable(int16_t minWinningPair) {
  GameOptions o;
  o.minWinningPair = minWinningPair;
  o.payTwoPair = 2;
  o.payThreeOfKind = 3;
  o.payFourOfKind = 25;
  o.payFullHouse = 9;
  o.payStraight = 4;
  o.payFlush = 6;
  o.payStraightFlush = 50;
  o.payRoyalFlush = 250;
  return o;
}

TEST(SetPairRankName, PluralNamePaddedToSixOrWhatTheFileHeld) {
  // The length is given because the name holds zero bytes; without it the string would end after
  // "xyz".
  const std::string kFileName("xyz\0\0w", 6);
  const std::pair<int16_t, std::string> cases[] = {
      {1, "Aces  "},  {2, "Duces "},  {3, "Threes"},  {4, "Fours "},  {5, "Fives "},
      {6, "Sixes "},  {7, "Sevens"},  {8, "Eights"},  {9, "Nines "},  {10, "Tens  "},
      {11, "Jacks "}, {12, "Queens"}, {13, "Kings "}, {0, kFileName}, {14, kFileName},
  };
  for (const auto& [pair, expected] : cases) {
    GameVisit g;
    g.visit().options.minWinningPair = pair;
    // The name is filled in before the call, so pairs 0 and 14, which lie outside the ranks 1 to
    // 13, show that the old six bytes are kept, zero bytes included.
    g.visit().options.pairRankName = kFileName;
    SetPairRankName(g.visit());
    EXPECT_EQ(g.visit().options.pairRankName, expected) << pair;
  }
}

// Five cards as rank and suit, slot 1 first.
Hand Cards(std::vector<std::pair<int, int>> cards) {
  // Slots count from 1 and the vector from 0, so cards[0] goes to slot 1.
  Hand hand;
  for (size_t i = 0; i < cards.size(); ++i) {
    hand.Slot(static_cast<int>(i) + 1).rank = static_cast<int16_t>(cards[i].first);
    hand.Slot(static_cast<int>(i) + 1).suit = static_cast<int16_t>(cards[i].second);
  }
  return hand;
}

TEST(EvaluateHand, CategoriesOfFiveCards) {
  struct Case {
    const char* name;
    Hand hand;
    int score, groupRank;
  };
  // Groups of equal ranks score 2 to 10 and carry a rank; straights and flushes score from 12 up
  // with rank 0. In the full house of three 3s and two 9s the rank is 9, the higher one, not that
  // of the three. An ace ends a straight at either end but does not link king and two. Equal ranks
  // are looked at before the flush, as the last case shows with a hand that holds the same card
  // twice.
  const Case cases[] = {
      {"nothing", Cards({{2, 1}, {7, 2}, {9, 3}, {11, 4}, {13, 1}}), 0, 0},
      {"pair of tens", Cards({{10, 1}, {3, 2}, {10, 3}, {8, 4}, {13, 1}}), 2, 10},
      {"pair of aces", Cards({{5, 1}, {1, 2}, {9, 3}, {1, 4}, {13, 1}}), 2, 1},
      {"two pair: the higher group", Cards({{4, 1}, {12, 2}, {4, 3}, {12, 4}, {7, 1}}), 4, 12},
      {"three kings", Cards({{13, 1}, {2, 2}, {13, 3}, {13, 4}, {7, 1}}), 6, 13},
      {"full house", Cards({{3, 1}, {9, 2}, {3, 3}, {9, 4}, {3, 2}}), 8, 9},
      {"four duces", Cards({{2, 1}, {2, 2}, {11, 3}, {2, 4}, {2, 3}}), 10, 2},
      {"straight 5-9 unsorted", Cards({{9, 1}, {5, 2}, {7, 3}, {6, 4}, {8, 1}}), 12, 0},
      {"straight A-2-3-4-5", Cards({{3, 1}, {1, 2}, {5, 3}, {2, 4}, {4, 1}}), 12, 0},
      {"straight 10-J-Q-K-A", Cards({{13, 1}, {1, 2}, {11, 3}, {10, 4}, {12, 1}}), 12, 0},
      {"J-Q-K-A-2 is no straight", Cards({{11, 1}, {12, 2}, {13, 3}, {1, 4}, {2, 1}}), 0, 0},
      {"A-3-4-5-6 is no straight", Cards({{1, 1}, {3, 2}, {4, 3}, {5, 4}, {6, 1}}), 0, 0},
      {"A-9-J-Q-K is no straight", Cards({{1, 1}, {9, 2}, {11, 3}, {12, 4}, {13, 1}}), 0, 0},
      {"flush", Cards({{2, 3}, {7, 3}, {9, 3}, {11, 3}, {13, 3}}), 14, 0},
      {"straight flush", Cards({{8, 4}, {9, 4}, {10, 4}, {11, 4}, {12, 4}}), 16, 0},
      {"A-2-3-4-5 of one suit: straight flush", Cards({{5, 2}, {4, 2}, {3, 2}, {2, 2}, {1, 2}}), 16,
       0},
      {"royal flush", Cards({{12, 1}, {1, 1}, {13, 1}, {10, 1}, {11, 1}}), 20, 0},
      {"a pair in a flush is a pair", Cards({{2, 3}, {2, 3}, {9, 3}, {11, 3}, {13, 3}}), 2, 2},
  };
  for (const Case& c : cases) {
    // EvaluateHand sorts the hand it is given, so it gets a copy and the table stays const.
    Hand hand = c.hand;
    const HandEvaluation e = EvaluateHand(hand);
    EXPECT_EQ(e.handScore, c.score) << c.name;
    EXPECT_EQ(e.groupRank, c.groupRank) << c.name;
  }
}

// After the call a slot's rank and suit no longer belong to one card: slot 1 held the king of suit
// 1 and ends as rank 1 with suit 1. Code that needs the real cards, to draw them for instance,
// must use them before the evaluation.
TEST(EvaluateHand, SortsTheRanksAndLeavesTheSuits) {
  Hand hand = Cards({{13, 1}, {2, 2}, {9, 3}, {1, 4}, {5, 1}});
  EvaluateHand(hand);
  const int ranks[] = {1, 2, 5, 9, 13};
  const int suits[] = {1, 2, 3, 4, 1};
  for (int slot = 1; slot <= 5; ++slot) {
    EXPECT_EQ(hand.Slot(slot).rank, ranks[slot - 1]) << slot;
    EXPECT_EQ(hand.Slot(slot).suit, suits[slot - 1]) << slot;
  }
}

// The gold moved is wager * figure - wager, so four of a kind at 25 on 10 gives 250 - 10 = 240. A
// pair has no figure: it returns the wager from the lowest paying rank up and loses it below that.
// Aces are rank 1 but count as high, so they break even where jacks are the lowest paying pair.
TEST(PayHand, NameResultAndGold) {
  struct Case {
    HandEvaluation evaluation;
    int16_t minWinningPair;
    int32_t wager, gold;
    std::string shown;
    int32_t goldAfter;
  };
  const std::string win = "\x1b[32m You win\x1b[35m";
  const std::string even = "\x1b[32m You break even this hand";
  const std::string loose = "\x1b[32m You loose\x1b[35m";
  // In the last case 250 * 20000000 is 5000000000, which is cut to 2147483647. Less the wager that
  // shows as 2127483647, and added to the 20000000 in hand it comes to exactly kMost.
  const Case cases[] = {
      {{0, 0}, 11, 10, 100, "Nothing" + loose + " 10 \x1b[32mGold", 90},
      {{2, 10}, 11, 10, 100, "Pair of Tens" + loose + " 10 \x1b[32mGold", 90},
      {{2, 11}, 11, 10, 100, "Pair of Jacks" + even, 100},
      {{2, 1}, 11, 10, 100, "Pair of Aces" + even, 100},
      {{2, 2}, 2, 10, 100, "Pair of Duces" + even, 100},
      {{2, 4}, 5, 10, 100, "Pair of Four s" + loose + " 10 \x1b[32mGold", 90},
      {{4, 12}, 11, 10, 100, "2 Pair" + win + " 10\x1b[32m Gold", 110},
      {{6, 13}, 11, 10, 100, "Three Kings" + win + " 20\x1b[32m Gold", 120},
      {{6, 4}, 11, 10, 100, "Three Four s" + win + " 20\x1b[32m Gold", 120},
      {{8, 9}, 11, 10, 100, "Fullhouse" + win + " 80\x1b[32m Gold", 180},
      {{10, 2}, 11, 10, 100, "Four Duces" + win + " 240\x1b[32m Gold", 340},
      {{12, 0}, 11, 10, 100, "Straight" + win + " 30\x1b[32m Gold", 130},
      {{14, 0}, 11, 10, 100, "Flush" + win + " 50\x1b[32m Gold", 150},
      {{16, 0}, 11, 10, 100, "Straight Flush" + win + " 490\x1b[32m Gold", 590},
      {{20, 0}, 11, 10, 100, "Royal Flush" + win + " 2490\x1b[32m Gold", 2590},
      // A wager that rounded to 0 neither wins nor loses.
      {{0, 0}, 11, 0, 100, "Nothing" + loose + " 0 \x1b[32mGold", 100},
      // The return and the gold stop at the 32-bit end.
      {{20, 0}, 11, 20000000, 20000000, "Royal Flush" + win + " 2127483647\x1b[32m Gold", kMost},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.visit().options = PayTable(c.minWinningPair);
    g.visit().tableWager = c.wager;
    g.player().goldInHand = c.gold;
    // The entry total equals the gold in hand and the bank is left alone, so the session net comes
    // out as just what this hand moved.
    g.player().entryTotal = c.gold;
    const std::string out = g.Run("", [&](CasinoVisit& v) {
      v.kit.DoorClearScreen();
      PayHand(v, c.evaluation);
    });
    EXPECT_FALSE(g.ended()) << c.shown;
    EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[33m" + At(20, 3) + c.shown) << c.shown;
    EXPECT_EQ(g.player().goldInHand, c.goldAfter) << c.shown;
    // The hand's gold and its totals are saved at once.
    const CasinoPlayer saved = g.SavedRecord();
    EXPECT_EQ(saved.goldInHand, c.goldAfter) << c.shown;
    EXPECT_EQ(saved.currentTotal, c.goldAfter) << c.shown;
    EXPECT_EQ(saved.sessionNet, int64_t{c.goldAfter} - c.gold) << c.shown;
    // The whole record is compared, so a field changed in memory after the save, or left out of
    // it, shows up too.
    EXPECT_EQ(saved, g.player()) << c.shown;
  }
}

// The wording follows the hand's category and the amount follows the figure: 0 * 10 - 10 = -10.
// The minus sign takes the place of the blank that stands before a positive amount.
TEST(PayHand, AZeroPayFigureLosesTheWagerUnderAWinLine) {
  GameVisit g;
  g.visit().options = PayTable(11);
  g.visit().options.payFlush = 0;
  g.visit().tableWager = 10;
  g.player().goldInHand = 100;
  const std::string out = g.Run("", [](CasinoVisit& v) { PayHand(v, {14, 0}); });
  EXPECT_NE(out.find("Flush\x1b[32m You win\x1b[35m-10\x1b[32m Gold"), std::string::npos);
  EXPECT_EQ(g.player().goldInHand, 90);
}

// The figures in these rows are those of PayTable, so a change there has to be made here as well.
// Only the limit and the line for the lowest pair are passed in.
std::string PayTableScreen(const std::string& limit, const std::string& pairLine) {
  // White is set before the screen is cleared, so the clear's reset leaves
  // the title in the terminal's default colour.
  return "\x1b[1m\x1b[37m\x1b[0m\x1b[2J\x1b[H  Ember Wyvern Casino -\x1b[32m Draw "
         "Poker\x1b[31m\x1b[32m" +
         limit +
         "\r\n\x1b[35m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-"
         "\x1b[32m\r\n\r\n" +
         pairLine +
         "\r\n"
         "                  2 Pair      2-1      Flush             6-1\r\n"
         "                  3 of Kind   3-1      4 Of Kind         25-1   \r\n"
         "                  Straight    4-1      Straight Flush   50-1\r\n"
         "                  Fullhouse  9-1      Royal Flush      250-1\r\n"
         "\r\n" +
         std::string(28, ' ') + "\r\n";
}

// The amount is fixed, so this line fits only while the player holds 100 gold.
const std::string kGoldLine = "\x1b[22;1H  You have\x1b[1;32m 100 \x1b[0;32mgold in hand.";

// The bet prompt in yellow; after a refusal the kit still holds yellow as
// set (the refusal's own colours are in its text), so it sends no colour.
std::string BetPrompt(const std::string& typed, bool yellowSent = true) {
  // Eight blanks clear the input field and the cursor goes back the same eight columns, so the
  // typed text lands at its start.
  return "\x1b[10;3H" + std::string(yellowSent ? "\x1b[1m\x1b[33m" : "") +
         "Place your bet; \x1b[0m\x1b[32m        \x1b[8D" + typed + "\x1b[1m\x1b[33m\r\n";
}

TEST(DrawPoker, PayTableScreenAndLeavingWithZero) {
  struct Case {
    int16_t minWinningPair;
    int32_t maxBet;
    std::string expected;
  };
  // A lowest pair of 2 lets every pair pay, and the line then names no rank. It has 8 characters,
  // (80 - 8) / 2 = 36, so "\e[35C" puts it at column 36. A highest bet of 0 means no limit.
  const Case cases[] = {
      // (80 - 21) / 2 = 29: "\e[28C" puts the line at column 30.
      {11, 300, PayTableScreen("   Limit 300", "\x1b[28CJacks  or better  1-1")},
      {2, 0, PayTableScreen("    No Limit!", "\x1b[35CPair 1-1")},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.visit().options = PayTable(c.minWinningPair);
    // The screen prints the stored name, so it must be set first. "Jacks " is padded to six, which
    // accounts for the two blanks before "or".
    SetPairRankName(g.visit());
    g.visit().maxBet = c.maxBet;
    g.player().goldInHand = 100;
    const std::string out = g.Run("0\r", [](CasinoVisit& v) {
      v.kit.DoorClearScreen();
      PlayDrawPoker(v);
    });
    EXPECT_FALSE(g.ended()) << c.minWinningPair;
    EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H" + c.expected + kGoldLine + BetPrompt("0"))
        << c.minWinningPair;
  }
}

TEST(DrawPoker, WagerRefusals) {
  const std::string pressKey = "\x1b[1;34m Press a key\x1b[0;32m\x1b[10;1H" + std::string(70, ' ');
  struct Case {
    std::string reply;
    std::string shown;  // at row 10, column 19
  };
  // The order of the checks shows in 101: it is above both the gold (100) and the limit (50), and
  // the gold is what gets named. 51 is within the gold and meets the limit. M gives 50, the
  // smaller of the two.
  const Case cases[] = {
      {"-5", " \x1b[31mVery funny, "},
      // Beyond 32 bits is always more than the gold in hand.
      {"9e9", "\x1b[31mYou only have\x1b[1;32m 100 \x1b[0;32mGold!"},
      {"101", "\x1b[31mYou only have\x1b[1;32m 100 \x1b[0;32mGold!"},
      {"51", "\x1b[31mSysop has set a\x1b[1;32m 50 \x1b[0;32mcoin limit!"},
      // M stands for the largest wager and is shown where refusals go.
      {"M", "50\x1b[10;19H"},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.visit().options = PayTable(11);
    g.visit().maxBet = 50;
    g.player().goldInHand = 100;
    // The refusal's key, then an empty reply: it reads as 0 and leaves.
    const std::string out = g.Run(c.reply + (c.reply == "M" ? "\rSR" : "\r \r"), PlayDrawPoker);
    EXPECT_FALSE(g.ended()) << c.reply;
    // The pay table before the gold line has its own test, so the comparison starts at the first
    // gold line.
    const std::string afterScreen = out.substr(out.find(kGoldLine));
    // The 10 extra bytes are the 8 of the cursor move to row 10, column 19 and the two digits of
    // 50. The cards that follow depend on the deal and are not compared.
    if (c.reply == "M") {
      // 50 passes every check and a hand is dealt.
      EXPECT_EQ(afterScreen.substr(0, kGoldLine.size() + BetPrompt("M").size() + 10),
                kGoldLine + BetPrompt("M") + "\x1b[10;19H50");
      EXPECT_EQ(g.visit().tableWager, 50);
      continue;
    }
    // After the key the 70 blanks wipe row 10, and the gold line and the prompt are drawn again
    // for a new reply.
    EXPECT_EQ(afterScreen, kGoldLine + BetPrompt(c.reply) + At(10, 19) + c.shown + pressKey +
                               kGoldLine + BetPrompt("", false))
        << c.reply;
    EXPECT_EQ(g.player().goldInHand, 100) << c.reply;
  }
}

// Only a typed 0 leaves: 0.4 is dealt a hand for a wager that rounds to 0.
TEST(DrawPoker, AWagerThatRoundsToZeroIsStillDealt) {
  GameVisit g;
  g.visit().options = PayTable(11);
  g.player().goldInHand = 100;
  const std::string out = g.Run("0.4\rSR", PlayDrawPoker);
  EXPECT_FALSE(g.ended());
  EXPECT_EQ(g.visit().tableWager, 0);
  EXPECT_EQ(g.visit().shoe.dealtCount, 5);
  EXPECT_NE(out.find(At(20, 3)), std::string::npos);
  EXPECT_EQ(g.player().goldInHand, 100);
  // Both S and R were read, so a hand was really played and the reply did not lead straight out.
  EXPECT_EQ(g.pendingKeys(), 0u);
}

// The gold a shown result moves for a wager.
int64_t MovedBy(const std::string& out, int32_t wager) {
  // The last result on the screen counts, hence the search from the end. Reading the number stops
  // at the escape byte after it, so "10\e[32m Gold" gives 10.
  const std::string result = out.substr(out.rfind(At(20, 3)) + At(20, 3).size());
  if (result.find(" You break even this hand") != std::string::npos) return 0;
  const std::string loose = "You loose\x1b[35m" + std::string(" ") + std::to_string(wager);
  if (result.find(loose) != std::string::npos) return -wager;
  const std::string win = "You win\x1b[35m ";
  const size_t at = result.find(win);
  // No hand in these tests can move this much, so a result that fits none of the wordings makes
  // the caller's check fail.
  if (at == std::string::npos) return -1000000;
  return std::stoll(result.substr(at + win.size()));
}

TEST(DrawPoker, AHandWithDiscards) {
  // The checks do not rely on which cards a seed deals: the expected gold is taken from the result
  // shown. Eight seeds give the test several different hands.
  for (uint64_t seed = 1; seed <= 8; ++seed) {
    GameVisit g(seed);
    g.visit().options = PayTable(11);
    g.player().goldInHand = 100;
    // Slot 1 marked and unmarked again, slots 2 and 4 marked, then S draws.
    const std::string out = g.Run("10\r1124SR", PlayDrawPoker);
    EXPECT_FALSE(g.ended()) << seed;
    EXPECT_EQ(g.visit().shoe.dealtCount, 7) << seed;  // five, then two replacements
    // Each mark draws a back over its card (the prompt has just set the
    // black background); unmarking slot 1 draws its face again.
    const std::string back = std::string(11, '\xB0');
    // Offsets 4, 18 and 46 are slots 1, 2 and 4. Slots 3 and 5, at 32 and 60, were not marked and
    // must not show a back.
    const size_t firstBack = out.find(At(12, 1) + "\x1b[34m\x1b[4C" + back);
    ASSERT_NE(firstBack, std::string::npos) << seed;
    // The search starts at the first back because the deal has already drawn a face in slot 1;
    // only a top left corner after the back proves the second drawing.
    EXPECT_NE(out.find("\x1b[4C\xDA", firstBack), std::string::npos) << seed;
    EXPECT_NE(out.find(At(12, 1) + "\x1b[34m\x1b[18C" + back), std::string::npos) << seed;
    EXPECT_NE(out.find(At(12, 1) + "\x1b[34m\x1b[46C" + back), std::string::npos) << seed;
    EXPECT_EQ(out.find("\x1b[32C" + back), std::string::npos) << seed;
    EXPECT_EQ(out.find("\x1b[60C" + back), std::string::npos) << seed;
    // The shown result moved exactly that gold, and the record has it.
    EXPECT_EQ(g.player().goldInHand, 100 + MovedBy(out, 10)) << seed;
    EXPECT_EQ(g.SavedRecord().goldInHand, g.player().goldInHand) << seed;
    // Seven different cards left the shoe: no replacement repeated a card.
    int used = 0;
    // The flags are 0 or 1, so the sum counts different cards while dealtCount counts deals. A
    // card dealt twice would leave the sum below 7.
    for (int16_t flag : g.visit().shoe.used) used += flag;
    EXPECT_EQ(used, 7) << seed;
    const std::string newHand =
        "\x1b[22;1H\x1b[0;32m  (\x1b[35mN\x1b[32m)ew hand, (\x1b[35mR\x1b[32m)eturn to Casino "
        "Floor                     ";
    EXPECT_EQ(out.substr(out.size() - newHand.size()), newHand) << seed;
  }
}

TEST(DrawPoker, NewHandClearsTheResultAndAsksAgain) {
  GameVisit g(2);
  g.visit().options = PayTable(11);
  g.player().goldInHand = 100;
  // D with no card marked draws nothing, N asks for a new hand and 0 at the bet prompt leaves.
  const std::string out = g.Run("10\rDN0\r", PlayDrawPoker);
  EXPECT_FALSE(g.ended());
  const std::string clear = At(20, 1) + std::string(70, ' ') + At(22, 1) + std::string(70, ' ');
  const size_t at = out.find(clear);
  ASSERT_NE(at, std::string::npos);
  // The first hand may have won or lost, so the line is built from the gold now in hand instead of
  // using kGoldLine.
  const std::string gold = "  You have\x1b[1;32m" + std::string(" ") +
                           std::to_string(g.player().goldInHand) + " \x1b[0;32mgold in hand.";
  EXPECT_EQ(out.substr(at + clear.size()), At(22, 1) + gold + BetPrompt("0", false));
  // The five cards are those of the first hand: neither D nor the 0 dealt another.
  EXPECT_EQ(g.visit().shoe.dealtCount, 5);
}

TEST(DrawPoker, AHandInPlayIsPaidWithTheCardsHeldWhenTheCallerGoes) {
  // Cards marked at the discard prompt, then the session ends there: no
  // draw is made, and the hand is paid and saved exactly as one that stood
  // fat on the cards dealt, its totals and a broken bank included.
  struct End {
    const char* name;
    AfterKeys after;
    SessionEnd end;
  };
  const End ends[] = {{"carrier loss", AfterKeys::kHangUp, SessionEnd::kCarrier},
                      {"inactivity", AfterKeys::kSilence, SessionEnd::kIdle}};
  for (const End& e : ends) {
    int handsMovingGold = 0;
    int banksBroken = 0;
    for (uint64_t seed = 1; seed <= 40; ++seed) {
      const std::string name = std::string(e.name) + ", seed " + std::to_string(seed);
      // Both visits must start from the same state and seed, or their records could not be
      // compared. The entry total is 100 in hand plus 50 in the bank. The smallest win on a wager
      // of 10 is two pair, 2 * 10 - 10 = 10, which is above the limit of 5.
      auto prepare = [](GameVisit& g) {
        g.visit().options = PayTable(11);
        g.player().goldInHand = 100;
        g.player().goldInBank = 50;
        g.player().entryTotal = 150;
        g.visit().maxWinnings = 5;  // any win breaks the bank
      };
      GameVisit gone(seed);
      prepare(gone);
      // Slots 1 and 3 are marked when the keys run out, and e.after decides whether the line drops
      // or the caller just falls silent.
      gone.Run("10\r13", PlayDrawPoker, e.after);
      ASSERT_TRUE(gone.ended()) << name;
      EXPECT_EQ(gone.endedBy(), e.end) << name;
      EXPECT_EQ(gone.visit().shoe.dealtCount, 5) << name;

      GameVisit held(seed);
      prepare(held);
      // R leaves the table, or answers the broke-the-bank screen.
      held.Run("10\rSR", PlayDrawPoker);

      // Equal slots show that the marked cards were put neither aside nor replaced before the hand
      // was paid.
      for (int slot = 1; slot <= 5; ++slot) {
        EXPECT_EQ(gone.visit().playerHand.Slot(slot).rank, held.visit().playerHand.Slot(slot).rank)
            << name;
        EXPECT_EQ(gone.visit().playerHand.Slot(slot).suit, held.visit().playerHand.Slot(slot).suit)
            << name;
      }
      const CasinoPlayer saved = gone.SavedRecord();
      EXPECT_EQ(saved.goldInBank, 50) << name;
      EXPECT_EQ(saved.entryTotal, 150) << name;
      // With two pair the gold in hand is 110, the total 160 and the net 160 - 150 = 10, so the
      // bank is broken. A lost hand leaves 90, 140 and -10, and the flag stays 0.
      EXPECT_EQ(saved.currentTotal, saved.goldInHand + 50) << name;
      EXPECT_EQ(saved.sessionNet, saved.goldInHand - 100) << name;
      EXPECT_EQ(saved.brokeBank, saved.sessionNet > 5 ? 1 : 0) << name;
      EXPECT_EQ(saved, held.SavedRecord()) << name;
      if (saved.goldInHand != 100) ++handsMovingGold;
      banksBroken += saved.brokeBank;
    }
    // If all 40 seeds gave hands that break even, the comparisons above would hold without any
    // payment made. These two counts make sure that gold moved and that a bank was broken at least
    // once for each kind of ending.
    EXPECT_GT(handsMovingGold, 0) << e.name;
    EXPECT_GT(banksBroken, 0) << e.name;
  }
}

}  // namespace
