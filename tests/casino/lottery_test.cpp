// The lottery agent: the once-a-day ticket, the picks, the draw and the prize.
#include "casino/lottery.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "casino/limits.h"
#include "platform/clock.h"
#include "tests/casino/game_visit.h"

namespace {

// One seed gives one draw, so a test can learn the numbers in a first visit and play them in a
// second.
constexpr uint64_t kSeed = 11;

// The winning numbers as the caller saw them.
std::vector<int> WinningNumbers(const std::string& out) {
  const std::string start = "The winning numbers are ..";
  std::string shown = out.substr(out.find(start) + start.size());
  shown = shown.substr(0, shown.find("\r\n"));
  // The colour codes must go first: a number read stops at an escape character, so the list would
  // otherwise come out empty.
  shown = std::regex_replace(shown, std::regex("\x1b\\[[0-9;]*[A-Za-z]"), "");
  std::vector<int> numbers;
  std::istringstream in(shown);
  for (int n; in >> n;) numbers.push_back(n);
  return numbers;
}

// The draw of a seed, seen by a caller who buys no ticket.
std::vector<int> DrawOf(uint64_t seed) {
  // N declines the ticket and the space answers Press A Key. Tests that pick from this result rely
  // on the draw being the same for a caller who does buy a ticket.
  GameVisit g(seed);
  return WinningNumbers(g.Run("N ", VisitLottery));
}

// The keys for six picks, each followed by Enter.
std::string PickKeys(const std::vector<int>& picks) {
  // Picks {7, 46} give "7\r46\r". The key for the closing Press A Key is not included; callers add
  // it when the visit is to end normally.
  std::string keys;
  for (int pick : picks) keys += std::to_string(pick) + "\r";
  return keys;
}

// (80 - 11) / 2 = 34: the cursor moves on 33 columns.
const std::string kPressAKey = "\x1b[33CPress A Key\r\n";

// A caller whose lotteryPlayed is already 1 gets the refusal and nothing else: the exact match
// rules out a cleared screen or a draw. The earlier prize of 700 has to survive, unlike in a visit
// that declines the ticket. No keys left over shows that the space was taken by Press A Key.
TEST(Lottery, OncePerDay) {
  GameVisit g;
  g.player().lotteryPlayed = 1;
  g.player().lotteryWon = 700;
  g.player().goldInHand = 100;
  const std::string out = g.Run(" ", VisitLottery);
  EXPECT_FALSE(g.ended());
  EXPECT_EQ(out, "\r\n  Sorry you may only play the lottery once per day!\r\n\r\n" + kPressAKey);
  EXPECT_EQ(g.player().lotteryWon, 700);
  EXPECT_EQ(g.player().goldInHand, 100);
  EXPECT_EQ(g.pendingKeys(), 0u);
}

// N and Q both decline. The old lotteryWon of 700 drops to 0, while lotteryPlayed stays 0, so
// declining does not use up the day's ticket.
TEST(Lottery, NoTicketStillShowsTheDraw) {
  for (const std::string key : {"N", "Q"}) {
    GameVisit g(kSeed);
    g.player().goldInHand = 100;
    g.player().lotteryWon = 700;
    const std::string out = g.Run(key + " ", VisitLottery);
    EXPECT_FALSE(g.ended()) << key;
    const std::vector<int> drawn = WinningNumbers(out);
    ASSERT_EQ(drawn.size(), 6u) << key;
    // The expected screen is built from the numbers the output itself shows, so the test fixes the
    // layout without depending on which numbers the seed gives.
    std::string numbers;
    for (int n : drawn) numbers += " " + std::to_string(n);
    EXPECT_EQ(out,
              "\x1b[1m\x1b[37m\x1b[0m\x1b[2J\x1b[HEmber Wyvern Casino - \x1b[0;32mLottery\r\n"
              "\x1b[0;35m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n"
              "\x1b[0;32m\r\n"
              "Lottery Tickets cost 10 coins each.\r\n"
              "Would You like to play? Y/N ;\r\n"
              "\r\n"
              "\x1b[32mThe winning numbers are ..\x1b[1m\x1b[37m" +
                  numbers +
                  "\r\n"
                  "\x1b[0m\x1b[32mYou Matched\x1b[1;35m 0\x1b[0;32m Numbers!\r\n"
                  "\r\n"
                  "You win  0 Gold Coins!\r\n"
                  "\r\n" +
                  kPressAKey)
        << key;
    EXPECT_EQ(g.player().goldInHand, 100) << key;
    EXPECT_EQ(g.player().lotteryPlayed, 0) << key;
    EXPECT_EQ(g.player().lotteryWon, 0) << key;
  }
}

// Each of the six numbers is drawn after a pause of 10 ticks; nothing else
// in the visit waits.
TEST(Lottery, TheDrawTakesTenTicksPerNumber) {
  GameVisit g(kSeed);
  // The clock is a manual one, so the difference is exactly the time waited in the visit; the
  // test's own running time adds nothing.
  const int64_t start = g.clock().MonotonicMs();
  g.Run("N ", VisitLottery);
  EXPECT_FALSE(g.ended());
  EXPECT_EQ(g.clock().MonotonicMs() - start, 6 * TicksToMs(10));
}

TEST(Lottery, WinningNumbersAreSixDifferentFrom1To45) {
  for (uint64_t seed = 1; seed <= 30; ++seed) {
    std::vector<int> drawn = DrawOf(seed);
    ASSERT_EQ(drawn.size(), 6u) << seed;
    for (int n : drawn) {
      EXPECT_GE(n, 1) << seed;
      EXPECT_LE(n, 45) << seed;
    }
    // Sorting brings equal numbers together, which is what adjacent_find needs to see a repeat: 7
    // 3 7 becomes 3 7 7.
    std::sort(drawn.begin(), drawn.end());
    EXPECT_EQ(std::adjacent_find(drawn.begin(), drawn.end()), drawn.end()) << seed;
  }
}

TEST(Lottery, TicketPrice) {
  struct Case {
    int32_t gold;
    bool bought;
    int32_t goldAfter;
  };
  // The edge is at the price itself: 10 gold buys a ticket and leaves 0, 9 gold does not and stays
  // 9. The same keys are typed in each case, though a refused caller is never asked for picks.
  const Case cases[] = {{10, true, 0}, {9, false, 9}, {0, false, 0}, {500, true, 490}};
  for (const Case& c : cases) {
    GameVisit g(kSeed);
    g.player().goldInHand = c.gold;
    // Picks of 46 and above never match.
    const std::string out = g.Run("Y" + PickKeys({46, 47, 48, 49, 50, 51}) + " ", VisitLottery);
    EXPECT_FALSE(g.ended()) << c.gold;
    EXPECT_EQ(g.player().goldInHand, c.goldAfter) << c.gold;
    EXPECT_EQ(g.player().lotteryPlayed, c.bought ? 1 : 0) << c.gold;
    EXPECT_EQ(out.find("\r\n\r\nSorry you don't have 10 gold!\r\n\r\n\x1b[32mThe winning") !=
                  std::string::npos,
              !c.bought)
        << c.gold;
    EXPECT_EQ(out.find("Pick your six numbers from 1 to 45\r\n") != std::string::npos, c.bought)
        << c.gold;
    // The result is shown in the refused cases too, because the draw goes on without a ticket.
    EXPECT_NE(out.find("You Matched\x1b[1;35m 0\x1b[0;32m Numbers!"), std::string::npos);
  }
}

TEST(Lottery, RepeatedZeroAndEmptyPicksAreAskedAgain) {
  GameVisit g(kSeed);
  g.player().goldInHand = 100;
  // After the first 7, the second 7, the 0 and the bare Enter are each turned down, and number 2
  // is asked for again. 46 is then accepted although the prompt says 1 to 45, so the ticket is 7
  // 46 1 2 3 4.
  const std::string out = g.Run("Y7\r7\r0\r\r46\r1\r2\r3\r4\r ", VisitLottery);
  EXPECT_FALSE(g.ended());
  const std::string again = "You already picked that number! Try again.\r\n";
  // One prompt as the caller sees it: two blanks are written and the cursor goes back two columns,
  // so the typed digits land on the cleared field.
  auto field = [](int k, const std::string& typed) {
    return "Number " + std::to_string(k) + " ;\x1b[1m\x1b[32m  \x1b[2D" + typed +
           "\x1b[0m\x1b[37m\r\n";
  };
  const std::string picks = "Pick your six numbers from 1 to 45\r\n" + field(1, "7") +
                            field(2, "7") + again + field(2, "0") + again + field(2, "") + again +
                            field(2, "46") + field(3, "1") + field(4, "2") + field(5, "3") +
                            field(6, "4") + "\r\nYour numbers are..\x1b[1m\x1b[37m 7 46 1 2 3 4";
  EXPECT_NE(out.find(picks), std::string::npos);
  EXPECT_EQ(g.player().lotteryPlayed, 1);
}

TEST(Lottery, PrizeByMatches) {
  const std::vector<int> drawn = DrawOf(kSeed);
  ASSERT_EQ(drawn.size(), 6u);
  std::vector<int> others;
  // Collects the six lowest numbers that were not drawn. With six drawn, the loop needs to go no
  // further than 12.
  for (int n = 1; n <= 45 && others.size() < 6; ++n) {
    if (std::find(drawn.begin(), drawn.end(), n) == drawn.end()) others.push_back(n);
  }
  struct Case {
    int matches;
    int32_t lowest, highest;  // the prize's range
  };
  const Case cases[] = {
      {0, 0, 0}, {3, 0, 0}, {4, 501, 1000}, {5, 1001, 10000}, {6, 1000000, 100000000}};
  for (const Case& c : cases) {
    // For 4 matches this takes the first four drawn numbers and two that were not drawn, so the
    // count of matches is exact and no pick repeats. A repeated pick would be asked again and
    // shift the rest of the script.
    std::vector<int> picks(drawn.begin(), drawn.begin() + c.matches);
    picks.insert(picks.end(), others.begin(), others.begin() + (6 - c.matches));
    GameVisit g(kSeed);
    g.player().goldInHand = 100;
    g.player().goldInBank = 50;
    g.player().entryTotal = 150;
    // This limit is below the smallest prize above zero, 501, so the checks on the hand also show
    // that a lottery prize is not cut to it.
    g.visit().maxWinnings = 100;
    const std::string out = g.Run("Y" + PickKeys(picks) + " ", VisitLottery);
    EXPECT_FALSE(g.ended()) << c.matches;
    const int32_t prize = g.player().lotteryWon;
    EXPECT_GE(prize, c.lowest) << c.matches;
    EXPECT_LE(prize, c.highest) << c.matches;
    // A six-match prize is a whole number of millions, which the range alone would not show.
    if (c.matches == 6) {
      EXPECT_EQ(prize % 1000000, 0);
    }
    EXPECT_NE(out.find("You Matched\x1b[1;35m " + std::to_string(c.matches) +
                       "\x1b[0;32m Numbers!\r\n\r\nYou win " + " " + std::to_string(prize) +
                       " Gold Coins!\r\n"),
              std::string::npos)
        << c.matches;
    // Each matched number is shown in yellow.
    size_t yellow = 0;
    for (size_t at = out.find("\x1b[33m"); at != std::string::npos;
         at = out.find("\x1b[33m", at + 1))
      ++yellow;
    EXPECT_EQ(yellow, static_cast<size_t>(c.matches)) << c.matches;
    // The prize is paid into the hand and kept out of the table winnings.
    EXPECT_EQ(g.player().goldInHand, 90 + prize) << c.matches;
    EXPECT_EQ(g.player().entryTotal, 150 + prize) << c.matches;
    // With 50 in the bank the caller now holds 140 + prize against an entryTotal of 150 + prize,
    // so the net is -10, the ticket's price. If entryTotal were not raised as well, the prize
    // would show up as table winnings.
    UpdateTableTotals(g.player());
    EXPECT_EQ(g.player().sessionNet, -10) << c.matches;
  }
}

// The ticket takes the hand from 2147483000 to 2147482990, which leaves room for 657 before the
// 32-bit maximum. The hand stops at that maximum and entryTotal grows by 657 to 1657, while
// lotteryWon still records the whole prize.
TEST(Lottery, APrizeKeepsGoldWithin32Bits) {
  const std::vector<int> drawn = DrawOf(kSeed);
  GameVisit g(kSeed);
  g.player().goldInHand = 2147483000;
  g.player().entryTotal = 1000;
  g.Run("Y" + PickKeys(drawn) + " ", VisitLottery);
  EXPECT_GE(g.player().lotteryWon, 1000000);
  EXPECT_EQ(g.player().goldInHand, 2147483647);
  // Only what the hand could take counts into entryTotal.
  EXPECT_EQ(g.player().entryTotal, 1000 + (2147483647 - 2147482990));
}

TEST(Lottery, ACallerWhoGoesKeepsWhatTheSaveBeforeTheDrawSays) {
  // The picks match all six numbers, so the prize is a big one.
  const std::vector<int> drawn = DrawOf(kSeed);
  ASSERT_EQ(drawn.size(), 6u);
  const std::string allPicks = "Y" + PickKeys(drawn);
  struct Case {
    const char* name;
    std::string minutesLeft;
    int64_t typedAfterMs;  // when the keys arrive
    std::string keys;
    AfterKeys after;
    SessionEnd end;
    bool bought;
  };
  // The first row ends after two of the six picks, before the ticket is paid for. The last has all
  // six but no key for Press A Key, so the line closes at that prompt.
  const Case cases[] = {
      {"hang-up while picking", "60", 0, "Y" + PickKeys({drawn[0], drawn[1]}), AfterKeys::kHangUp,
       SessionEnd::kCarrier, false},
      // A one-minute session whose picks come at 58 s runs out in the
      // draw's pauses.
      {"time used up during the draw", "1", 58000, allPicks, AfterKeys::kSilence, SessionEnd::kTime,
       true},
      {"hang-up at Press A Key", "60", 0, allPicks, AfterKeys::kHangUp, SessionEnd::kCarrier, true},
  };
  for (const Case& c : cases) {
    GameVisit g(kSeed, c.minutesLeft);
    g.player().goldInHand = 100;
    g.player().goldInBank = 50;
    g.player().entryTotal = 150;
    SavePlayer(g.visit());
    // Read back from the file rather than copied from the player, so that the later comparison is
    // between two saved records.
    const CasinoPlayer before = g.SavedRecord();
    // Run queues its keys without a delay, so the timed keys are queued here first and Run gets an
    // empty script. It clears the output but leaves these keys waiting.
    g.line().Type(c.keys, c.typedAfterMs);
    const std::string out = g.Run("", VisitLottery, c.after);
    ASSERT_TRUE(g.ended()) << c.name;
    EXPECT_EQ(g.endedBy(), c.end) << c.name;
    const CasinoPlayer saved = g.SavedRecord();
    // The whole record is compared, so any field saved during the picks would be noticed.
    if (!c.bought) {
      // No ticket bought: no gold taken, and the day's ticket still free.
      EXPECT_EQ(saved, before) << c.name;
      continue;
    }
    // The session ended between the heading and the result, yet the checks below still find the
    // prize in the file. The save therefore has to come before the numbers are shown, with the
    // prize already worked out.
    if (c.end == SessionEnd::kTime) {
      EXPECT_NE(out.find("The winning numbers are .."), std::string::npos) << c.name;
      EXPECT_EQ(out.find("You Matched"), std::string::npos) << c.name;
    }
    EXPECT_EQ(saved.lotteryPlayed, 1) << c.name;
    EXPECT_GE(saved.lotteryWon, 1000000) << c.name;
    EXPECT_EQ(saved.lotteryWon % 1000000, 0) << c.name;
    EXPECT_EQ(saved.goldInHand, 90 + saved.lotteryWon) << c.name;
    EXPECT_EQ(saved.entryTotal, 150 + saved.lotteryWon) << c.name;
    EXPECT_EQ(saved.goldInBank, 50) << c.name;
    // The file matches the player in memory, so nothing in the record may change after that save
    // without being saved again.
    EXPECT_EQ(saved, g.player()) << c.name;
  }
}

}  // namespace
