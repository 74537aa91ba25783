// The Blackjack table: hand values, the settlement of every outcome, the
// wager checks and whole visits of the table on a scripted caller.
#include "casino/blackjack.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <set>
#include <string>
#include <vector>

#include "tests/casino/game_visit.h"

namespace {

constexpr int32_t kMost = std::numeric_limits<int32_t>::max();

// A hand from ranks in slots 1, 2, ...; 0 leaves a slot empty.
Hand HandOf(std::initializer_list<int> ranks) {
  Hand hand;
  int slot = 1;
  for (int rank : ranks) {
    // Only ranks are given. Each card gets suit 1, so a hand may hold cards a real deck has once,
    // such as four aces of one suit; the expected results rest on the ranks.
    hand.Slot(slot).rank = static_cast<int16_t>(rank);
    hand.Slot(slot).suit = 1;
    // The slot moves on for a 0 as well: {0, 7} leaves slot 1, the dealer's hole card, empty and
    // puts the 7 in slot 2.
    ++slot;
  }
  return hand;
}

TEST(HandValue, AcesCountElevenOnlyWhileTheHandStaysAt21) {
  struct Case {
    Hand hand;
    int expected;
  };
  // One ace at most counts 11, wherever it lies in the hand: {1, 5, 1} is 11 + 5 + 1 = 17, while
  // {10, 1, 5} would reach 26 and so counts the ace as 1 for 16. Ranks 11 to 13 count 10 each. The
  // seven-card hand fills every slot that SameCards compares, and a total above 21 is returned as
  // it is.
  const Case cases[] = {
      {HandOf({}), 0},
      {HandOf({1, 13}), 21},
      {HandOf({1, 5, 1}), 17},
      {HandOf({1, 1, 9}), 21},
      {HandOf({1, 6}), 17},
      {HandOf({1, 1}), 12},
      {HandOf({1, 1, 1, 1, 7}), 21},
      {HandOf({9, 1, 1}), 21},
      {HandOf({10, 1, 5}), 16},
      {HandOf({11, 12, 13}), 30},
      {HandOf({2, 3, 4, 5, 6, 7, 8}), 35},
      {HandOf({0, 7}), 7},  // the hole card not dealt yet
  };
  for (const Case& c : cases) EXPECT_EQ(HandValue(c.hand), c.expected);
}

TEST(SettleHand, EveryOutcomeByItsOrder) {
  struct Case {
    const char* name;
    Hand player, dealer;
    int32_t wager, gold;
    std::string shown;
    // `wagerAfter` differs from `wager` only for a blackjack, which stores the doubled wager back
    // into the visit.
    int32_t goldAfter, wagerAfter;
  };
  // The order shows where a hand meets two rules. 13, 12, 5 is 30 less 5, a bust of 25, and loses
  // before the dealer's blackjack is looked at. 1, 1, 9 is 21 but loses to a two-card 21. 2, 3, 2,
  // 3, 2 is only 12, yet five cards beat 20. When both sides hold five cards the totals count
  // again, 19 against 17. In the last case the doubled 3000000000 does not fit 32 bits, so the
  // wager and the gold both stop at 2147483647.
  const Case cases[] = {
      {"caller busts", HandOf({13, 12, 5}), HandOf({0, 7}), 50, 100, "You Busted You loose 50 Gold",
       50, 50},
      {"caller busts before a dealer blackjack shows", HandOf({13, 12, 5}), HandOf({1, 13}), 50,
       100, "You Busted You loose 50 Gold", 50, 50},
      {"dealer busts", HandOf({10, 8}), HandOf({10, 6, 9}), 50, 100,
       "Dealer Busted You win 50 Gold", 150, 50},
      {"both blackjack: push", HandOf({1, 13}), HandOf({12, 1}), 50, 100, "No winner this hand!",
       100, 50},
      {"dealer blackjack beats a three-card 21", HandOf({1, 1, 9}), HandOf({1, 10}), 50, 100,
       "You loose 50 Gold", 50, 50},
      {"dealer blackjack beats five cards", HandOf({2, 3, 2, 3, 2}), HandOf({1, 11}), 50, 100,
       "You loose 50 Gold", 50, 50},
      {"blackjack pays double", HandOf({1, 13}), HandOf({10, 10}), 50, 100, "You win 100 Gold", 200,
       100},
      {"five cards beat 20", HandOf({2, 3, 2, 3, 2}), HandOf({10, 10}), 50, 100, "You win 50 Gold",
       150, 50},
      {"dealer's five cards beat 20", HandOf({10, 10}), HandOf({2, 3, 2, 4, 6}), 50, 100,
       "You loose 50 Gold", 50, 50},
      {"both five cards: the totals decide", HandOf({2, 3, 2, 3, 9}), HandOf({2, 3, 2, 4, 6}), 50,
       100, "You win 50 Gold", 150, 50},
      {"lower total loses", HandOf({10, 8}), HandOf({10, 9}), 50, 100, "You loose 50 Gold", 50, 50},
      {"higher total wins", HandOf({10, 9}), HandOf({10, 8}), 50, 100, "You win 50 Gold", 150, 50},
      {"equal totals push", HandOf({10, 8}), HandOf({9, 9}), 50, 100, "No winner this hand!", 100,
       50},
      {"a three-card 21 is no blackjack", HandOf({1, 5, 5}), HandOf({10, 10}), 50, 100,
       "You win 50 Gold", 150, 50},
      {"a win stops at the 32-bit end", HandOf({10, 9}), HandOf({10, 8}), 50, kMost - 10,
       "You win 50 Gold", kMost, 50},
      {"a doubled wager stops at the 32-bit end", HandOf({1, 13}), HandOf({10, 10}), 1500000000,
       1500000000, "You win 2147483647 Gold", kMost, kMost},
  };
  for (const Case& c : cases) {
    GameVisit g;
    CasinoVisit& visit = g.visit();
    visit.playerHand = c.player;
    visit.dealerHand = c.dealer;
    visit.tableWager = c.wager;
    g.player().goldInHand = c.gold;
    // With the entry total equal to the starting gold, the session's net must come out as exactly
    // what the hand moved.
    g.player().entryTotal = c.gold;
    // The settlement writes just one positioned line, so the screen is cleared first to give it a
    // defined start. That is why the expected text opens with the clearing codes and only then has
    // the colour, row 12, column 3 and the result.
    const std::string out = g.Run("", [](CasinoVisit& v) {
      v.kit.DoorClearScreen();
      SettleHand(v);
    });
    EXPECT_FALSE(g.ended()) << c.name;
    EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[34m" + At(12, 3) + c.shown) << c.name;
    EXPECT_EQ(g.player().goldInHand, c.goldAfter) << c.name;
    EXPECT_EQ(visit.tableWager, c.wagerAfter) << c.name;
    // The hand's gold and its totals are saved at once.
    const CasinoPlayer saved = g.SavedRecord();
    EXPECT_EQ(saved.goldInHand, c.goldAfter) << c.name;
    EXPECT_EQ(saved.currentTotal, c.goldAfter) << c.name;
    EXPECT_EQ(saved.sessionNet, int64_t{c.goldAfter} - c.gold) << c.name;
    EXPECT_EQ(saved, g.player()) << c.name;
  }
}

TEST(SettleHand, AWinAboveTheWinningsLimitBreaksTheBankAndKeepsTheGold) {
  GameVisit g;
  CasinoVisit& visit = g.visit();
  visit.playerHand = HandOf({10, 9});
  visit.dealerHand = HandOf({10, 8});
  visit.tableWager = 50;
  // One below the win of 50, so this single hand takes the caller over the limit.
  visit.maxWinnings = 49;
  g.player().goldInHand = 100;
  g.player().entryTotal = 100;
  // The scripted blank is the key for the broke-the-bank screen, which comes up within the
  // settlement.
  const std::string out = g.Run(" ", SettleHand);
  EXPECT_TRUE(g.ended());
  EXPECT_NE(out.find("Broke the Bank"), std::string::npos);
  // The win is saved although the session ends: 100 + 50, with the broken bank marked in the same
  // record.
  EXPECT_EQ(g.SavedRecord().goldInHand, 150);
  EXPECT_EQ(g.SavedRecord().brokeBank, 1);
}

TEST(WagerChecks, EachRefusalInItsOrder) {
  // Each refusal is a list of lines; the empty first one becomes a blank line between the entry
  // and the message.
  const std::vector<std::string> tooBig = {"", "  That number is to big to process!"};
  const std::vector<std::string> negative = {
      "", "  Very funny, We do not except negative bets around here!"};
  const std::vector<std::string> limit500 = {
      "", "  Very funny, the Sysop has set a\x1b[0;31m 500 \x1b[0;32mGold coins Limit!"};
  const std::vector<std::string> limit300 = {
      "", "  Very funny, the Sysop has set a\x1b[0;31m 300 \x1b[0;32mGold coins Limit!"};
  const std::vector<std::string> only100 = {
      "", "  Very funny, you only have\x1b[1;32m 100 \x1b[0;32mGold coins!"};
  // The next-wager prompt has its own wording for a purse that is too small: it does not name the
  // gold, and a blank line follows it.
  const std::vector<std::string> notThatMuch = {"", "Very funny, You don't have that much gold",
                                                ""};
  const std::vector<std::string> onlyMost = {
      "", "  Very funny, you only have\x1b[1;32m 2147483647 \x1b[0;32mGold coins!"};
  struct Case {
    WagerPrompt prompt;
    std::string reply;
    // A `maxBet` of 0 or below sets no limit: M with 250000000 gold gives 100000000 for 0 and for
    // -5 alike.
    int32_t gold, maxBet;
    std::vector<std::string> refusal;  // empty: accepted
    double number;
  };
  const WagerPrompt first = WagerPrompt::kFirst;
  const WagerPrompt next = WagerPrompt::kNext;
  // The purse check depends on the prompt. The first wager is compared as typed, so 100.4 is
  // refused with 100 gold; the next wager is rounded before that, so 100.4 and 100.5 both become
  // 100 and pass. At the next prompt the sign and the table limit still use the number as typed:
  // -0.1 is negative and 300.2 is above 300. Where several refusals apply, the limit comes before
  // the purse, as 9e9 with a limit of 500 shows.
  const Case cases[] = {
      {first, "123456789", 1000, 0, tooBig, 0},
      {next, "123456789", 1000, 0, tooBig, 0},
      // Beyond 32 bits: the table's own refusals come first; only a next
      // wager with a full purse needs the range check.
      {first, "9e9", kMost, 0, onlyMost, 9e9},
      {next, "9e9", kMost, 0, tooBig, 9e9},
      {next, "2.2e9", kMost, 0, tooBig, 2.2e9},
      {first, "1e999", kMost, 0, onlyMost, HUGE_VAL},
      {next, "9e9", 100, 0, notThatMuch, 9e9},
      {next, "9e9", kMost, 500, limit500, 9e9},
      {first, "-5", 100, 0, negative, -5},
      {next, "-0.1", 100, 0, negative, -0.1},
      {first, "301", 1000, 300, limit300, 301},
      {next, "300.2", 1000, 300, limit300, 300.2},
      {first, "300", 1000, 300, {}, 300},
      {first, "101", 100, 0, only100, 101},
      {next, "101", 100, 0, notThatMuch, 101},
      {first, "100.4", 100, 0, only100, 100.4},
      {next, "100.4", 100, 0, {}, 100.4},
      {next, "100.5", 100, 0, {}, 100.5},  // rounds to the even 100
      {first, "100", 100, 0, {}, 100},
      {first, "0", 100, 0, {}, 0},
      // 0 always leaves, a negative purse included.
      {first, "0", -5, 0, {}, 0},
      {next, "0", -5, 0, {}, 0},
      {first, "-0", -5, 50, {}, 0},
      {next, "abc", -5, 0, {}, 0},
      {first,
       "0.4",
       -5,
       0,
       {"", "  Very funny, you only have\x1b[1;32m-5 \x1b[0;32mGold coins!"},
       0.4},
      {first, "abc", 100, 0, {}, 0},
      {first, "1 000", 5000, 0, {}, 1000},
      {first, "M", 300, 300, {}, 300},
      {next, "m", 500, 200, {}, 200},
      {first, "M", 250000000, 0, {}, 100000000},
      {first, "M", 250000000, -5, {}, 100000000},
      {first, "M", 70, 0, {}, 70},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.player().goldInHand = c.gold;
    g.visit().maxBet = c.maxBet;
    const WagerCheck check = CheckWager(g.visit(), c.reply, c.prompt);
    const std::string name = c.reply + (c.prompt == first ? " (first)" : " (next)");
    EXPECT_EQ(check.accepted, c.refusal.empty()) << name;
    EXPECT_EQ(check.refusal, c.refusal) << name;
    // A reply of more than eight characters is refused for its length, so its `number` is not
    // compared. Short text can still be huge: 9e9 has three characters and is compared.
    if (c.reply.size() <= 8) {
      EXPECT_EQ(check.number, c.number) << name;
    }
  }
}

TEST(MaxWagerText, TheLargestWagerTheChecksAllow) {
  struct Case {
    int32_t gold, maxBet;
    std::string expected;
  };
  // The result is the smallest of the gold, the limit if it is above 0, and 100000000. With
  // 250000000 gold a limit of 300000000 therefore changes nothing. A wager of M in the checks
  // above comes to the same amounts.
  const Case cases[] = {
      {300, 300, "300"},           {500, 200, "200"},
      {150, 200, "150"},           {70, 0, "70"},
      {250000000, 0, "100000000"}, {250000000, 300000000, "100000000"},
      {100000000, 0, "100000000"}, {0, 10, "0"},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.player().goldInHand = c.gold;
    g.visit().maxBet = c.maxBet;
    EXPECT_EQ(MaxWagerText(g.visit()), c.expected) << c.gold << " / " << c.maxBet;
  }
}

// `limit` is set right behind the title and brings its own leading blanks, as in "   Limit 50".
// The row of dashes below it holds one double dash, which CardsPerHand uses to find where a screen
// starts.
std::string Entrance(const std::string& limit) {
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[37m\r\n"
         "  Ember Wyvern Casino - \x1b[0;32mBlack Jack Table\x1b[31m\x1b[0m\x1b[32m" +
         limit +
         "\r\n"
         "\x1b[35m-=-=-=-=-=--=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n"
         "\x1b[32m  Feeling lucky, you head for the empty chair at the black jack table \r\n"
         "  The other players pause to look at you for a moment then go back to\r\n"
         "  thier cards. The dealer looks at you and speaks in a gruff tone.\r\n"
         "\x1b[35m  Well you gonna sit there or place a bet?\r\n"
         "\r\n"
         "\r\n"
         "\x1b[32m  (\x1b[35mB\x1b[32m)et on a hand\r\n"
         "  (\x1b[35mL\x1b[32m)eave the table\r\n";
}

// The menu ends with a line end and the keys are not echoed, so a script's x or L leaves no trace
// in the expected output.
const std::string kEntranceMenu =
    "\r\n"
    "  Black Jack (\x1b[35mB, L, R, Q\x1b[32m)    (? for menu)\r\n"
    "\r\n"
    "  Your Command, Bob?  :\r\n";

// Unlike the entrance, this has no line break before the title. It is drawn once at the start of
// each hand, even when a wager of 0 then leaves the table, and has the same row of dashes with its
// double dash.
std::string Header(const std::string& limit) {
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[37m  Ember Wyvern Casino - \x1b[0;32mBlack Jack "
         "Table\x1b[31m\x1b[0m\x1b[32m" +
         limit +
         "\r\n"
         "\x1b[35m-=-=-=-=-=--=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n";
}

TEST(Blackjack, EntranceMenuKeys) {
  struct Case {
    const char* name;
    std::string keys;
    std::string expected;
  };
  const Case cases[] = {
      {"L leaves at once", "xL", Entrance("   Limit 50") + kEntranceMenu},
      {"R leaves", "R", Entrance("   Limit 50") + kEntranceMenu},
      {"Q leaves", "Q", Entrance("   Limit 50") + kEntranceMenu},
      {"P shows its line and the menu again", "PL",
       Entrance("   Limit 50") + kEntranceMenu + "  Not finnished with that one yet\r\n" +
           kEntranceMenu},
      // ? never deals with the wager a table kept from before.
      {"? shows the menu again", "?L", Entrance("   Limit 50") + kEntranceMenu + kEntranceMenu},
      {"a first wager of 0 draws the header and leaves", "B0\r",
       Entrance("   Limit 50") + kEntranceMenu +
           "\r\n  You have\x1b[1;32m 100 \x1b[0;32mgold how much would you like to bet? "
           "\x1b[1m\x1b[37m        \x1b[8D0\x1b[0m\x1b[32m\r\n" +
           Header("   Limit 50")},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.player().goldInHand = 100;
    g.visit().maxBet = 50;
    g.visit().tableWager = 40;  // kept from an earlier hand
    const std::string out = g.Run(c.keys, PlayBlackjack);
    EXPECT_FALSE(g.ended()) << c.name;
    EXPECT_EQ(out, c.expected) << c.name;
    EXPECT_EQ(g.player().goldInHand, 100) << c.name;
    // Unchanged gold alone would not prove that no hand was played, since a push moves none. The
    // count of dealt cards shows that the kept wager of 40 started nothing.
    EXPECT_EQ(g.visit().shoe.dealtCount, 0) << c.name;
  }
}

TEST(Blackjack, NoLimitHeader) {
  GameVisit g;
  // The visit's limit is left as GameVisit sets it up, and the header then says so in words
  // instead of a number.
  const std::string out = g.Run("L", PlayBlackjack);
  EXPECT_EQ(out, Entrance("    No Limit!") + kEntranceMenu);
}

TEST(Blackjack, FirstWagerRefusalsAskAgain) {
  GameVisit g;
  g.player().goldInHand = 100;
  g.visit().maxBet = 50;
  // B opens the first wager, and each refused reply leads straight back to its prompt. 101 is
  // above both the limit of 50 and the 100 gold and gets the limit's refusal, as that check comes
  // first. The closing 0 leaves the table.
  const std::string out = g.Run("B-3\r60\r101\r0\r", PlayBlackjack);
  const std::string prompt =
      "\r\n  You have\x1b[1;32m 100 \x1b[0;32mgold how much would you like to bet? "
      "\x1b[1m\x1b[37m        \x1b[8D";
  const std::string end = "\x1b[0m\x1b[32m\r\n";
  EXPECT_EQ(out, Entrance("   Limit 50") + kEntranceMenu + prompt + "-3" + end +
                     "\r\n  Very funny, We do not except negative bets around here!\r\n" + prompt +
                     "60" + end +
                     "\r\n  Very funny, the Sysop has set a\x1b[0;31m 50 \x1b[0;32mGold coins "
                     "Limit!\r\n" +
                     prompt + "101" + end +
                     "\r\n  Very funny, the Sysop has set a\x1b[0;31m 50 \x1b[0;32mGold coins "
                     "Limit!\r\n" +
                     prompt + "0" + end + Header("   Limit 50"));
}

// The result line of each hand, and the gold it moved.
struct ShownResult {
  std::string line;
  // Positive for a win, negative for a loss. It is 0 for a push but also for a line that was not
  // recognised, so a test has to look at `line` to tell the two apart.
  int64_t goldMoved;
};

ShownResult ResultOf(const std::string& text, int32_t wager) {
  const std::string at = At(12, 3);
  const size_t start = text.rfind(at);
  if (start == std::string::npos) return {"", 0};
  std::string line = text.substr(start + at.size());
  line = line.substr(0, line.find("\x1b"));
  int64_t moved = 0;
  if (line.find("You win " + std::to_string(wager) + " Gold") != std::string::npos) moved = wager;
  if (line.find("You win " + std::to_string(2 * wager) + " Gold") != std::string::npos) {
    moved = 2 * wager;
  }
  if (line.find("You loose " + std::to_string(wager) + " Gold") != std::string::npos) {
    moved = -wager;
  }
  return {line, moved};
}

TEST(Blackjack, HandsPlayedThroughTheTable) {
  // Several seeds: whatever the cards, the shown result moves exactly that
  // gold, the record is saved, and the table leaves as the after-hand key says.
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    GameVisit g(seed);
    g.player().goldInHand = 100;
    const std::string out = g.Run(
        "B10\rS"
        "L",
        PlayBlackjack);
    EXPECT_FALSE(g.ended()) << seed;
    const ShownResult result = ResultOf(out, 10);
    EXPECT_TRUE(result.line == "No winner this hand!" || result.goldMoved != 0)
        << seed << ": " << result.line;
    EXPECT_EQ(g.player().goldInHand, 100 + result.goldMoved) << seed << ": " << result.line;
    EXPECT_EQ(g.SavedRecord().goldInHand, g.player().goldInHand) << seed;
    // The dealer drew to 17 or five cards; the caller stood on two.
    const int dealer = HandValue(g.visit().dealerHand);
    EXPECT_TRUE(dealer >= 17 || g.visit().dealerHand.Slot(5).rank != 0) << seed;
    EXPECT_EQ(g.visit().playerHand.Slot(3).rank, 0) << seed;
    // L after a hand keeps the wager (doubled after a blackjack).
    EXPECT_TRUE(g.visit().tableWager == 10 || g.visit().tableWager == 20) << seed;
    EXPECT_NE(out.find("\x1b[22;1H  Black Jack (\x1b[35mB\x1b[32m)et, (\x1b[35mL\x1b[32m)eave,    "
                       "(\x1b[35m?\x1b[32m for menu)\r\n"),
              std::string::npos)
        << seed;
  }
}

TEST(Blackjack, HittingUntilBustOrFiveCards) {
  // Whatever the cards: a bust hides the hole card for good, and five cards
  // without a bust make the caller stand, so the dealer plays.
  int busts = 0;
  for (uint64_t seed = 1; seed <= 20; ++seed) {
    GameVisit g(seed);
    g.player().goldInHand = 100;
    // Two dealt cards and three hits make five, so at least two of the H keys are left over for
    // the menu after the hand. It has to pass them by until L leaves the table.
    const std::string out = g.Run(
        "B10\rHHHHH"
        "L",
        PlayBlackjack);
    EXPECT_FALSE(g.ended()) << seed;
    const Hand& player = g.visit().playerHand;
    const Hand& dealer = g.visit().dealerHand;
    if (HandValue(player) > 21) {
      ++busts;
      EXPECT_NE(out.find("You Busted You loose 10 Gold"), std::string::npos) << seed;
      // Slot 1 is the dealer's hole card, which is dealt only once the caller stands. After a bust
      // it stays empty, so HandValue below counts the open card alone.
      EXPECT_EQ(dealer.Slot(1).rank, 0) << seed;
      const std::string open = "Dealer has" + std::string(" ") + std::to_string(HandValue(dealer));
      EXPECT_NE(out.rfind(open + "\r\n"), std::string::npos) << seed;
      EXPECT_EQ(g.player().goldInHand, 90) << seed;
    } else {
      // Without a bust the five hits must have filled the fifth slot, and the dealer must then
      // have been given the hole card.
      EXPECT_NE(player.Slot(5).rank, 0) << seed;
      EXPECT_NE(dealer.Slot(1).rank, 0) << seed;
    }
  }
  // Makes sure that the seeds reach the bust branch at all; without this the checks in it could be
  // skipped unnoticed.
  EXPECT_GT(busts, 0);
}

TEST(Blackjack, DealScreenBeforeTheCallersTurn) {
  GameVisit g(3);
  g.player().goldInHand = 100;
  const std::string out = g.Run("B10\r", PlayBlackjack);
  EXPECT_TRUE(g.ended());  // the line ended at the hit-or-stand prompt
  // Everything up to the last header is cut off, so position 0 is the first thing drawn for the
  // hand.
  const std::string afterHeader =
      out.substr(out.rfind(Header("    No Limit!")) + Header("    No Limit!").size());
  // Two faces of the caller at row 14, the back at the hole card, the
  // dealer's open card at offset 18, and no totals yet.
  const std::string back = std::string(11, '\xB0');
  std::string backRows;
  for (int i = 0; i < 7; ++i) backRows += "\x1b[4C" + back + "\r\n";
  // The caller's first card is placed directly after the header. The next search starts at 1 so
  // that it finds the second card and not the same one again.
  EXPECT_EQ(afterHeader.find(At(14, 1)), 0u);
  EXPECT_NE(afterHeader.find(At(14, 1), 1), std::string::npos);
  EXPECT_NE(afterHeader.find("\x1b[4C\xDA"), std::string::npos);
  EXPECT_NE(afterHeader.find("\x1b[18C\xDA"), std::string::npos);
  // The back is seven rows of 11 characters, four columns in. The cursor then returns to row 4,
  // where the dealer's open card is drawn beside it.
  EXPECT_NE(afterHeader.find(At(4, 1) + "\x1b[34m\x1b[40m" + backRows + At(4, 1)),
            std::string::npos);
  // The totals are shown in the form "Dealer has 7", so the word alone is enough to show that none
  // is out yet.
  EXPECT_EQ(afterHeader.find("has"), std::string::npos);
  const std::string prompt =
      "\x1b[22;1H\x1b[32m\x1b[40m          (\x1b[35mH\x1b[32m)it, (\x1b[35mS\x1b[32m)tand  ";
  ASSERT_GE(afterHeader.size(), prompt.size());
  // The hand is still played out after the line has ended, but nothing of that is written: the
  // prompt has to be the very last text.
  EXPECT_EQ(afterHeader.substr(afterHeader.size() - prompt.size()), prompt);
  // Three faces: the hole card is not shown before the caller stands.
  size_t faces = 0;
  // A face begins with a move to the right, whose sequence ends in C, and then its corner
  // character, so this pair occurs once for each face. The back is drawn with another character
  // and is not counted.
  for (size_t at = out.find("C\xDA"); at != std::string::npos; at = out.find("C\xDA", at + 1))
    ++faces;
  EXPECT_EQ(faces, 3u);
}

TEST(Blackjack, AfterAHandEveryKeyButLeaveClearsTheWager) {
  struct Case {
    std::string afterHand;
    int32_t wagerAfter;
    bool notFinished;
  };
  // P, ? and a next wager of 0 all set the wager to 0, and a hand without a wager draws its header
  // and leaves the table. These scripts therefore need no L at the end. R and Q leave directly and
  // keep the 10.
  const Case cases[] = {
      {"P", 0, true}, {"?", 0, false}, {"B0\r", 0, false}, {"R", 10, false}, {"Q", 10, false},
  };
  for (const Case& c : cases) {
    // Seed 4 deals a hand that neither busts nor is a blackjack when standing at once.
    GameVisit g(4);
    g.player().goldInHand = 100;
    const std::string out = g.Run("B10\rS" + c.afterHand, PlayBlackjack);
    EXPECT_FALSE(g.ended()) << c.afterHand;
    EXPECT_EQ(g.visit().tableWager, c.wagerAfter) << c.afterHand;
    EXPECT_EQ(out.find("  Not finnished with that one yet") != std::string::npos, c.notFinished)
        << c.afterHand;
    if (c.wagerAfter == 0) {
      // The header is drawn once more, then the table is left.
      const std::string header = Header("    No Limit!");
      EXPECT_EQ(out.substr(out.size() - header.size()), header) << c.afterHand;
    }
  }
}

TEST(Blackjack, NextWagerRefusalsAndRounding) {
  GameVisit g(4);
  g.player().goldInHand = 100;
  // After the hand, B asks for the next wager and both replies are refused. The script ends at the
  // third prompt, which ends the session. 9e9 is short enough to be read as a number and fails on
  // the purse before its size matters.
  const std::string out = g.Run("B10\rSB5000\r9e9\r", PlayBlackjack);
  EXPECT_TRUE(g.ended());
  // Row 22 is wiped with 78 blanks and the cursor put back before the wager question, so this
  // sequence marks where the question begins.
  const std::string after =
      out.substr(out.find("\x1b[22;1H" + std::string(78, ' ') + "\x1b[22;1H"));
  // The gold depends on how the hand went, so it is read from the player. A blank stands where a
  // negative number would have its minus.
  const std::string gold = "  You have" + std::string(g.player().goldInHand >= 0 ? " " : "") +
                           std::to_string(g.player().goldInHand) + " Gold  ";
  const std::string field = " Your wager Please ( 0 to exit)\x1b[1m\x1b[37m        \x1b[8D";
  const std::string end = "\x1b[0m\x1b[32m\r\n";
  EXPECT_EQ(after, "\x1b[22;1H" + std::string(78, ' ') + "\x1b[22;1H" + gold + field + "5000" +
                       end + "\r\nVery funny, You don't have that much gold\r\n\r\n" + gold +
                       field + "9e9" + end +
                       "\r\nVery funny, You don't have that much gold\r\n\r\n" + gold + field);
}

// The cards each hand showed, in the order they were dealt: every face is
// drawn once, when its card is dealt, with its label row right below the top.
std::vector<std::vector<std::string>> CardsPerHand(const std::string& out) {
  std::vector<std::vector<std::string>> hands;
  // The double dash occurs once in the row of dashes of the entrance and of each hand's header, so
  // each match starts one screen. The first entry is thus the entrance, which has no cards.
  const std::string separator = "--=-=-=-=-=-=";
  for (size_t at = out.find(separator); at != std::string::npos; at = out.find(separator, at + 1)) {
    hands.emplace_back();
    const size_t end = out.find(separator, at + 1);
    // `end` is npos for the last hand. The loop still stops there, because a `top` that was not
    // found is npos too and not less than `end`.
    for (size_t top = out.find("C\xDA", at); top < end; top = out.find("C\xDA", top + 1)) {
      // The label row is the first one with a side border below the card's top; the 2 steps over
      // the C of the cursor move and the border character.
      const size_t label = out.find("C\xB3", top) + 2;
      size_t suit = label;
      while (out[suit] < 3 || out[suit] > 6) ++suit;
      // The text runs from the rank up to and including the suit, a byte from 3 to 6, so that
      // equal strings mean the same card.
      hands.back().push_back(out.substr(label, suit + 1 - label));
    }
  }
  return hands;
}

TEST(Blackjack, TheShoeIsRefilledOnlyBeforeAHandAfterMoreThan42Cards) {
  // Hand after hand on one shoe: no card comes twice until the shoe is
  // refilled, and it is refilled exactly when a hand would start with more
  // than 42 cards dealt.
  bool startedAt42 = false;
  bool refilled = false;
  for (uint64_t seed = 1; seed <= 10; ++seed) {
    GameVisit g(seed);
    g.player().goldInHand = 1000;
    std::string keys;
    // A hand takes at least four cards, two for each side, so 16 hands deal at least 64 and each
    // seed passes 42 along the way. With wagers of 1 the 1000 gold cannot run out.
    for (int hand = 0; hand < 16; ++hand) keys += "B1\rS";
    const std::string out = g.Run(keys + "L", PlayBlackjack);
    EXPECT_FALSE(g.ended()) << seed;
    const std::vector<std::vector<std::string>> hands = CardsPerHand(out);
    ASSERT_EQ(hands.size(), 17u) << seed;  // the entrance, then 16 hands
    int dealt = 0;
    std::set<std::string> inUse;
    for (size_t hand = 1; hand < hands.size(); ++hand) {
      // Exactly 42 is the edge where the shoe must not be refilled yet. A hand takes at most ten
      // cards, five for each side, and 42 + 10 is just the 52 of one deck.
      startedAt42 = startedAt42 || dealt == 42;
      if (dealt > 42) {
        refilled = true;
        dealt = 0;
        inUse.clear();
      }
      for (const std::string& card : hands[hand]) {
        // The insert reports false for a card already in the set, which means it came twice from
        // the same filling of the shoe.
        EXPECT_TRUE(inUse.insert(card).second) << seed << ": " << card << " twice";
        ++dealt;
      }
    }
    // The shoe counts from its last refill, as `dealt` does, so the cards seen on the screen and
    // the cards taken must agree.
    EXPECT_EQ(g.visit().shoe.dealtCount, dealt) << seed;
  }
  // Both flags are collected over all ten seeds. They show that the edge at 42 and a refill really
  // occurred, so the checks above were put to use.
  EXPECT_TRUE(startedAt42);
  EXPECT_TRUE(refilled);
}

TEST(Blackjack, PlayTimeIsChargedBeforeTheFirstWagerAtEachHandAndAfterIt) {
  // Each step of the script comes a number of seconds after the one before.
  struct Step {
    int seconds;
    std::string keys;
  };
  struct Case {
    const char* name;
    int16_t minutes;
    std::vector<Step> script;
    int16_t minutesAfter;
    bool tired;
  };
  // A passed minute is taken off only when play reaches a charging point. 60 seconds before S cost
  // one, since the hand is then settled; the same wait before H leaves 5, as the script ends with
  // the hand still open. In the last case the ignored x keys charge nothing, and B takes all three
  // minutes at once: 2 - 3 is -1, which turns the caller away.
  const Case cases[] = {
      {"before the first wager prompt", 5, {{60, "B"}}, 4, false},
      {"at the start of a hand", 5, {{0, "B"}, {60, "0\r"}}, 4, false},
      {"not at hit or stand", 5, {{0, "B10\r"}, {60, "H"}}, 5, false},
      {"after the settled hand", 5, {{0, "B10\r"}, {60, "S"}}, 4, false},
      {"not at the next wager prompt", 5, {{0, "B10\rS"}, {60, "B"}}, 5, false},
      // Keys the entrance menu ignores keep the caller active meanwhile.
      {"used up at a table", 2, {{60, "x"}, {60, "x"}, {60, "B"}}, -1, true},
  };
  for (const Case& c : cases) {
    // Seed 4: the first hit leaves the caller at 21 or below.
    GameVisit g(4);
    g.player().goldInHand = 100;
    g.player().playMinutesLeft = c.minutes;
    g.visit().options.dailyMinutes = c.minutes;
    // The script is queued with its delays in milliseconds before the run, so Run itself is given
    // no further keys.
    for (const Step& step : c.script) g.line().Type(step.keys, step.seconds * 1000);
    const std::string out = g.Run("", PlayBlackjack);
    EXPECT_EQ(g.player().playMinutesLeft, c.minutesAfter) << c.name;
    EXPECT_EQ(out.find("  You feel to tired to gamble anymore today.") != std::string::npos,
              c.tired)
        << c.name;
    // Guards the choice of seed: if the hit went over 21, the hand would be settled at once and
    // its minute charged, and the hit-or-stand case would test something else.
    EXPECT_LE(HandValue(g.visit().playerHand), 21) << c.name;
  }
}

bool SameCards(const Hand& a, const Hand& b) {
  for (int slot = 1; slot <= 7; ++slot) {
    if (a.Slot(slot).rank != b.Slot(slot).rank) return false;
    // The suit counts only where there is a card, so two empty slots are equal whatever their suit
    // holds.
    if (a.Slot(slot).rank != 0 && a.Slot(slot).suit != b.Slot(slot).suit) return false;
  }
  return true;
}

TEST(Blackjack, AHandInPlayIsFinishedAsIfTheCallerStoodWhenTheCallerGoes) {
  // Whatever ends the session at hit or stand, the hand is played out and
  // saved exactly as a caller who pressed S would have it: the same cards,
  // the same gold, totals and broken bank in CASINO.PLY.
  struct End {
    const char* name;
    std::string minutesLeft;
    AfterKeys after;
    SessionEnd end;
  };
  // Silence ends the session in two ways, told apart by the minutes left: with 60 the idle limit
  // comes first, with 1 the time runs out before it.
  const End ends[] = {
      {"carrier loss", "60", AfterKeys::kHangUp, SessionEnd::kCarrier},
      {"inactivity", "60", AfterKeys::kSilence, SessionEnd::kIdle},
      {"time used up", "1", AfterKeys::kSilence, SessionEnd::kTime},
  };
  struct Point {
    const char* name;
    std::string keys;
  };
  const Point points[] = {{"at the first prompt", "B10\r"},
                          {"after a hit, which may bust", "B10\rH"}};
  for (const End& e : ends) {
    int handsMovingGold = 0;
    for (const Point& point : points) {
      const std::string& keys = point.keys;
      for (uint64_t seed = 1; seed <= 12; ++seed) {
        const std::string name =
            std::string(e.name) + ", " + point.name + ", seed " + std::to_string(seed);
        // Both visits start from the same values, and the entry total of 150 is the 100 in hand
        // plus the 50 in the bank, so the session's net starts at 0.
        auto prepare = [](GameVisit& g) {
          g.player().goldInHand = 100;
          g.player().goldInBank = 50;
          g.player().entryTotal = 150;
          g.player().dayNet = 0;
          g.visit().maxWinnings = 5;  // any win breaks the bank
        };
        // The same seed gives both visits the same cards, which is what makes comparing the lost
        // caller's hand with the played one meaningful.
        GameVisit gone(seed, e.minutesLeft);
        prepare(gone);
        gone.Run(keys, PlayBlackjack, e.after);
        ASSERT_TRUE(gone.ended()) << name;
        EXPECT_EQ(gone.endedBy(), e.end) << name;

        // S stands (after a bust the after-hand menu ignores it); L leaves
        // the table, or answers the broke-the-bank screen.
        GameVisit stood(seed, e.minutesLeft);
        prepare(stood);
        stood.Run(keys + "SL", PlayBlackjack);

        EXPECT_TRUE(SameCards(gone.visit().playerHand, stood.visit().playerHand)) << name;
        EXPECT_TRUE(SameCards(gone.visit().dealerHand, stood.visit().dealerHand)) << name;
        const CasinoPlayer saved = gone.SavedRecord();
        // The bank is not touched at the table, so the change of the gold in hand is the whole net
        // of the session.
        const int32_t net = saved.goldInHand - 100;
        EXPECT_EQ(saved.goldInBank, 50) << name;
        EXPECT_EQ(saved.entryTotal, 150) << name;
        EXPECT_EQ(saved.currentTotal, saved.goldInHand + 50) << name;
        EXPECT_EQ(saved.sessionNet, net) << name;
        // With a wager of 10 a win brings 10 or 20, both above the limit of 5, while a push or a
        // loss leaves the bank unbroken.
        EXPECT_EQ(saved.brokeBank, net > 5 ? 1 : 0) << name;
        EXPECT_EQ(saved, stood.SavedRecord()) << name;
        if (net != 0) ++handsMovingGold;
      }
    }
    // Had all 24 hands of this ending been pushes, the comparisons would pass even if nothing was
    // ever booked for a caller who is gone.
    EXPECT_GT(handsMovingGold, 0) << e.name;
  }
}

}  // namespace
