// A remote caller's cursor and function keys at every kind of casino prompt:
// each arrives as one key that means nothing there, so a visit with them
// typed in between shows and saves exactly what the same visit without them
// does.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "casino/blackjack.h"
#include "casino/draw_poker.h"
#include "casino/session.h"
#include "tests/casino/game_visit.h"

namespace {

// Up, Down, PageUp, Delete, F1 and Ctrl-Right as xterm-like terminals send them.
const std::string kTerminalKeys = "\x1b[A\x1b[B\x1b[5~\x1b[3~\x1bOP\x1b[1;5C";

// `keys` with the terminal keys typed before every key marked by '|'.
std::string WithTerminalKeys(const std::string& keys) {
  std::string out;
  for (char c : keys) out += c == '|' ? kTerminalKeys : std::string(1, c);
  return out;
}

std::string WithoutMarks(const std::string& keys) {
  std::string out;
  for (char c : keys)
    if (c != '|') out += c;
  return out;
}

TEST(RemoteTerminalKeys, MeanNothingAtTheFloorATableAFieldOrTheDiscardPrompt) {
  struct Case {
    const char* name;
    std::string keys;  // '|' marks where the terminal keys are typed in
    std::function<void(CasinoVisit&)> body;
  } cases[] = {
      // Down is ESC [ B: once the letter B, it opened the Blackjack table.
      {"floor", " |R", CasinoFloor},
      {"Blackjack prompt", "|L", PlayBlackjack},
      // Up left "[A" in the field; Delete ended it in "~".
      {"Blackjack wager field and Hit/Stand", "B|1|0|\r|SL", PlayBlackjack},
      // PageUp is ESC [ 5 ~: once it discarded card 5.
      {"Draw Poker bet field and discard prompt", "1|0\r|1|1|2|4|SR", PlayDrawPoker},
  };
  for (const Case& c : cases) {
    GameVisit plain;
    GameVisit typed;
    plain.player().goldInHand = typed.player().goldInHand = 1000;
    std::string expected = plain.Run(WithoutMarks(c.keys), c.body);
    std::string shown = typed.Run(WithTerminalKeys(c.keys), c.body);
    EXPECT_EQ(shown, expected) << c.name;
    EXPECT_EQ(typed.ended(), plain.ended()) << c.name;
    EXPECT_EQ(typed.player().goldInHand, plain.player().goldInHand) << c.name;
    EXPECT_EQ(typed.pendingKeys(), 0u) << c.name;
  }
}

}  // namespace
