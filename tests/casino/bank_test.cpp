// The bank driven through a scripted caller: its screens, its prompt and
// every booking rule of a deposit and a withdrawal.
#include "casino/bank.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "tests/casino/game_visit.h"

namespace {

// The amounts follow their colons directly, so the caller passes them with the leading blank the
// screen shows, as in " 250".
std::string BankScreen(const std::string& hand, const std::string& bank) {
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[37m   Wyrmhold - \x1b[0m\x1b[32mBank\r\n"
         "\x1b[34m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=\r\n"
         "\x1b[32m  A polite clerk approaches.  \x1b[35mCan I help you sir?\r\n"
         "\x1b[32m\r\n"
         "   (\x1b[35mD\x1b[32m)eposit Gold\r\n"
         "   (\x1b[35mW\x1b[32m)ithdraw Gold\r\n"
         "   (\x1b[35mT\x1b[32m)ransfer Gold\r\n"
         "   (\x1b[35mR\x1b[32m)eturn to Casino\r\n"
         "\r\n"
         "\r\n"
         "  Gold in Hand:" +
         hand + "  Gold in Bank:" + bank + "\r\n\r\n";
}

const std::string kPrompt =
    "  The Bank     (W,D,R,T,Q)  (? for menu)\r\n"
    "\r\n"
    "  Your command, \x1b[1mBob?  :\x1b[0;32m";

TEST(Bank, ScreenPromptRedrawAndLeave) {
  struct Case {
    std::string keys;
    std::string expected;
  };
  // The whole output is compared, so an echoed key or an extra redraw fails its case. `?` brings
  // the screen and the prompt again; a lower-case t is taken as T and brings its refusal and the
  // prompt alone.
  const Case cases[] = {
      // Keys outside the list are neither echoed nor acted on; Q leaves like R.
      {"xQ", BankScreen(" 250", " 0") + kPrompt},
      {"R", BankScreen(" 250", " 0") + kPrompt},
      {"?R", BankScreen(" 250", " 0") + kPrompt + BankScreen(" 250", " 0") + kPrompt},
      {"tR", BankScreen(" 250", " 0") + kPrompt +
                 "\r\n\r\n \x1b[31m You can not transfer funds from the casino!\x1b[32m\r\n\r\n" +
                 kPrompt},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.player().goldInHand = 250;
    const std::string out = g.Run(c.keys, VisitBank);
    EXPECT_FALSE(g.ended()) << c.keys;
    EXPECT_EQ(out, c.expected) << c.keys;
  }
}

TEST(Bank, DepositScreenAndBooking) {
  GameVisit g;
  g.player().goldInHand = 500;
  g.player().goldInBank = 20;
  const std::string out = g.Run("D1\rR", VisitBank);
  const std::string transaction =
      "\x1b[0m\x1b[2J\x1b[H\x1b[1m\x1b[37m\r\n"
      "  Ye Ole Bank \r\n"
      "\x1b[0m\x1b[35m" +
      std::string(
          "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=") +
      "\r\n"
      "\x1b[32m\r\n"
      "  Gold in Hand: 500  Gold in Bank: 20\r\n"
      "\r\n"
      "\r\n"
      "  How much would you like to deposit?  (1 for all of it)\r\n"
      "  AMOUNT:\x1b[1m\x1b[37m            \x1b[12D1\x1b[0m\x1b[32m\r\n"
      "\x1b[1m\x1b[33m\r\n"
      "  Done!\r\n"
      "\r\n"
      "\x1b[0m\x1b[32m";
  EXPECT_EQ(out, BankScreen(" 500", " 20") + kPrompt + transaction + kPrompt);
  EXPECT_EQ(g.player().goldInHand, 0);
  EXPECT_EQ(g.player().goldInBank, 520);
  // The booking is saved before "Done!": a hang-up after it keeps it.
  EXPECT_EQ(g.SavedRecord().goldInHand, 0);
  EXPECT_EQ(g.SavedRecord().goldInBank, 520);
}

TEST(Bank, BookingRules) {
  constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
  struct Case {
    const char* name;
    std::string key;
    std::string amount;
    int32_t hand, bank;
    int32_t handAfter, bankAfter;
    bool done;
  };
  const Case cases[] = {
      {"1 means all of it", "D", "1", 500, 0, 0, 500, true},
      {"more than the hand: all of it", "D", "600", 500, 0, 0, 500, true},
      {"more than the bank: all of it", "W", "600", 0, 500, 500, 0, true},
      {"a part", "W", "200", 10, 500, 210, 300, true},
      {"blanks inside the number are skipped", "D", "1 00", 500, 0, 400, 100, true},
      {"zero books nothing", "D", "0", 500, 0, 500, 0, false},
      {"negative books nothing", "D", "-5", 500, 0, 500, 0, false},
      {"not a number books nothing", "D", "abc", 500, 0, 500, 0, false},
      {"empty books nothing", "D", "", 500, 0, 500, 0, false},
      {"eight digits are read", "D", "99999999", 500, 0, 0, 500, true},
      {"all of nothing is done", "D", "1", 0, 7, 0, 7, true},
      {"a half rounds to the even coin", "D", "2.5", 100, 1, 98, 3, true},
      {"a fraction that rounds to 0", "D", "0.4", 100, 1, 100, 1, true},
      {"the target keeps within 32 bits", "D", "1", 1000, kMost - 600, 400, kMost, true},
      {"withdraw into a full hand", "W", "1", kMost - 5, 100, kMost, 95, true},
  };
  for (const Case& c : cases) {
    GameVisit g;
    g.player().goldInHand = c.hand;
    g.player().goldInBank = c.bank;
    const std::string out = g.Run(c.key + c.amount + "\rR", VisitBank);
    EXPECT_EQ(g.player().goldInHand, c.handAfter) << c.name;
    EXPECT_EQ(g.player().goldInBank, c.bankAfter) << c.name;
    const std::string tail = out.substr(out.find("  AMOUNT:"));
    const bool done = tail.find("  Done!\r\n\r\n") != std::string::npos;
    EXPECT_EQ(done, c.done) << c.name;
    // What is booked is saved; nothing is saved when nothing is booked.
    EXPECT_EQ(g.SavedRecord().goldInHand, c.done ? c.handAfter : 0) << c.name;
    EXPECT_EQ(g.SavedRecord().goldInBank, c.done ? c.bankAfter : 0) << c.name;
    if (!c.done) {
      // Only a blank line stands between the entry and the prompt.
      EXPECT_NE(tail.find(c.amount + "\x1b[0m\x1b[32m\r\n\r\n  The Bank "), std::string::npos)
          << c.name;
    }
  }
}

TEST(Bank, NineDigitsAreRefusedAndAskedAgain) {
  GameVisit g;
  g.player().goldInHand = 500;
  // Nine digits are one more than the eight the booking cases accept. The refusal leads back to
  // the question, where the 5 is booked: 500 - 5 is 495.
  const std::string out = g.Run("D123456789\r5\rR", VisitBank);
  const std::string question = "  How much would you like to deposit?  (1 for all of it)\r\n";
  const size_t first = out.find(question);
  ASSERT_NE(first, std::string::npos);
  // What lies between the first question and its repetition is the refused entry alone, so the
  // comparison also shows that nothing was booked or announced in between.
  const std::string afterFirst = out.substr(first + question.size());
  EXPECT_EQ(afterFirst.substr(0, afterFirst.find(question)),
            "  AMOUNT:\x1b[1m\x1b[37m            \x1b[12D123456789\x1b[0m\x1b[32m\r\n"
            "\r\n"
            "  That number is to big to process!\r\n");
  EXPECT_EQ(g.player().goldInHand, 495);
  EXPECT_EQ(g.player().goldInBank, 5);
}

TEST(Bank, WithdrawQuestionHighlightsItsHint) {
  GameVisit g;
  g.player().goldInBank = 50;
  // Enter alone is an empty amount and books nothing, so the 50 stay in the bank and Q can leave
  // from the prompt that follows.
  const std::string out = g.Run("W\rQ", VisitBank);
  EXPECT_NE(out.find("  How much would you like to withdraw?  \x1b[32;1m(1 for all of it)\r\n"
                     "  AMOUNT:"),
            std::string::npos);
  EXPECT_EQ(g.player().goldInBank, 50);
}

}  // namespace
