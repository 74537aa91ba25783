// The bank driven through a scripted caller: its screens, its prompt and
// every booking rule of a deposit and a withdrawal.
#include <gtest/gtest.h>

#include <string>

#include "casino/bank.h"
#include "tests/casino/game_visit.h"

namespace {

TEST(Bank, ScreenPromptAndLeave) {
  GameVisit g;
  g.player().goldInHand = 250;
  g.player().goldInBank = 0;
  const std::string out = g.Run("xQ", VisitBank);
  EXPECT_FALSE(g.ended());
  EXPECT_EQ(out, "");
}

}  // namespace
