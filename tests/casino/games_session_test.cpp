// The games reached from the floor of the real vexmoor (with the real
// pelvan), the caller scripted in remote ANSI mode: what each leaves in the
// caller's CASINO.PLY record when the caller leaves the casino.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/session_end.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "tests/casino/casino_dir.h"
#include "tests/support/run_program.h"

namespace {

// Past the entrance art (S ends it), the entrance key and the title key.
const std::string kToFloor = "S  ";

constexpr int32_t kHand = 1500;
constexpr int32_t kBank = 2500;

class GamesSession : public ::testing::Test {
 protected:
  void SetUp() override {
    casino.WriteConfig();
    GameOptions options;
    options.baseBetLimit = 100;  // level 3: 2700
    options.minWinningPair = 11;
    options.payTwoPair = 2;
    options.payThreeOfKind = 3;
    options.payFourOfKind = 25;
    options.payFullHouse = 9;
    options.payStraight = 4;
    options.payFlush = 6;
    options.payStraightFlush = 50;
    options.payRoyalFlush = 250;
    casino.WriteOptions(options);
    casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                             HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                             HostPlayer("Bob", kHand, kBank, 3, 17)});
    casino.WriteDropFile(DropFacts{});
  }

  // The floor keys, then Q to leave; the record the visit left.
  CasinoPlayer Visit(const std::string& floorKeys) {
    result = casino.Run(kToFloor + floorKeys + "Q");
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    return casino.ReadRecord(5);
  }

  // The floor keys, then the caller's line closes: the casino ends as on
  // carrier loss, and the record is what the launcher settles.
  CasinoPlayer Gone(const std::string& floorKeys) {
    result = casino.Run(kToFloor + floorKeys);
    EXPECT_FALSE(result.timedOut);
    EXPECT_EQ(result.exitCode, ExitStatusOf(SessionEnd::kCarrier)) << result.err;
    return casino.ReadRecord(5);
  }

  CasinoDir casino;
  ProgramResult result;
};

TEST_F(GamesSession, BankBookingIsSavedOnLeaving) {
  const CasinoPlayer p = Visit("VD100\rW1\rD250\rR");
  EXPECT_NE(result.out.find("  Gold in Hand: 1500  Gold in Bank: 2500\r\n"), std::string::npos);
  // 100 deposited, then all of the bank withdrawn, then 250 deposited.
  EXPECT_EQ(p.goldInHand, 3750);
  EXPECT_EQ(p.goldInBank, 250);
  EXPECT_EQ(p.entryTotal, 4000);
  EXPECT_EQ(p.sessionNet, 0);
}

TEST_F(GamesSession, BlackjackHandIsSettledAndSaved) {
  const CasinoPlayer p = Visit("BB10\rSL");
  const int32_t net = p.goldInHand - kHand;
  EXPECT_TRUE(net == -10 || net == 0 || net == 10 || net == 20) << net;
  EXPECT_EQ(p.sessionNet, net);
  EXPECT_EQ(p.currentTotal, p.goldInHand + kBank);
  EXPECT_NE(result.out.find("Dealer has"), std::string::npos);
}

TEST_F(GamesSession, DrawPokerHandIsSettledAndSaved) {
  const CasinoPlayer p = Visit("D10\rSR");
  EXPECT_EQ(p.sessionNet, p.goldInHand - kHand);
  EXPECT_GE(p.goldInHand, kHand - 10);
  EXPECT_NE(result.out.find("\x1b[20;3H"), std::string::npos);
}

TEST_F(GamesSession, LotteryTicketAndPrizeAreSavedOnLeaving) {
  const CasinoPlayer p = Visit("LY1\r2\r3\r4\r5\r6\r ");
  EXPECT_EQ(p.lotteryPlayed, 1);
  EXPECT_GE(p.lotteryWon, 0);
  // The ticket is paid from the hand, the prize paid into it; the prize
  // does not count as table winnings.
  EXPECT_EQ(p.goldInHand, kHand - 10 + p.lotteryWon);
  EXPECT_EQ(p.entryTotal, kHand + kBank + p.lotteryWon);
  EXPECT_EQ(p.sessionNet, 0);
  // A second visit the same day only gets the refusal.
  const CasinoPlayer again = Visit("L ");
  EXPECT_NE(result.out.find("  Sorry you may only play the lottery once per day!"),
            std::string::npos);
  EXPECT_EQ(again.lotteryWon, p.lotteryWon);
  EXPECT_EQ(again.lotteryPlayed, 1);
}

// A hand in play, or just settled, when the line closes: its gold and its
// totals are in the record.
TEST_F(GamesSession, TableHandsAreSettledWhenTheLineCloses) {
  struct Case {
    const char* name;
    std::string keys;
    std::vector<int32_t> nets;  // what the hand can move for a wager of 10
  };
  const Case cases[] = {
      {"blackjack at hit or stand", "BB10\r", {-10, 0, 10, 20}},
      {"blackjack after the hand", "BB10\rS", {-10, 0, 10, 20}},
      // Marked cards are not drawn; the pay table's figures less the wager.
      {"draw poker at the discard prompt", "D10\r13", {-10, 0, 10, 20, 30, 50, 80, 240, 490, 2490}},
      {"draw poker after the hand", "D10\rS", {-10, 0, 10, 20, 30, 50, 80, 240, 490, 2490}},
  };
  for (const Case& c : cases) {
    const CasinoPlayer p = Gone(c.keys);
    const int32_t net = p.goldInHand - kHand;
    EXPECT_NE(std::find(c.nets.begin(), c.nets.end(), net), c.nets.end()) << c.name << ": " << net;
    EXPECT_EQ(p.goldInBank, kBank) << c.name;
    EXPECT_EQ(p.entryTotal, kHand + kBank) << c.name;
    EXPECT_EQ(p.currentTotal, p.goldInHand + kBank) << c.name;
    EXPECT_EQ(p.sessionNet, net) << c.name;
  }
}

TEST_F(GamesSession, ALotteryTicketIsSavedWhenTheLineClosesAfterThePicks) {
  const CasinoPlayer p = Gone("LY1\r2\r3\r4\r5\r6\r");
  EXPECT_NE(result.out.find("The winning numbers are .."), std::string::npos);
  EXPECT_EQ(p.lotteryPlayed, 1);
  EXPECT_GE(p.lotteryWon, 0);
  EXPECT_EQ(p.goldInHand, kHand - 10 + p.lotteryWon);
  EXPECT_EQ(p.entryTotal, kHand + kBank + p.lotteryWon);
}

TEST_F(GamesSession, AWagerOfZeroLeavesTheBlackjackTableWithNegativeGold) {
  casino.WriteHostPlayers({HostPlayer("Zero", 1, 2, 1, 1), HostPlayer("One", 1, 2, 1, 1),
                           HostPlayer("Two", 1, 2, 1, 1), HostPlayer("Three", 1, 2, 1, 1),
                           HostPlayer("Bob", -5, kBank, 3, 17)});
  const CasinoPlayer p = Visit("BB0\r");
  EXPECT_NE(
      result.out.find("  You have\x1b[1;32m-5 \x1b[0;32mgold how much would you like to bet? "),
      std::string::npos);
  EXPECT_EQ(result.out.find("Very funny"), std::string::npos);
  EXPECT_EQ(p.goldInHand, -5);
}

}  // namespace
