// The casino as terminals and their callers speak it. A remote caller's
// cursor and function keys at every kind of casino prompt arrive as one key
// each that means nothing there, so a visit with them typed in between shows
// and saves exactly what the same visit without them does. A UTF-8 caller
// gets the card faces as the local screen shows them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "casino/blackjack.h"
#include "casino/card_shoe.h"
#include "casino/draw_poker.h"
#include "casino/session.h"
#include "terminal/cp437.h"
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

TEST(Utf8Caller, CardFacesAndTableScreensAsTheLocalScreenShowsThem) {
  auto faces = [](CasinoVisit& visit) {
    visit.kit.DoorClearScreen();
    DrawCardFace(visit.kit, 12, 4, 12, 1);  // the queen of hearts
    DrawCardFace(visit.kit, 12, 46, 1, 4);  // the ace of spades
    DrawCardBack(visit.kit, 4, 4);
  };
  GameVisit cp437;
  GameVisit utf8(7, "60", LineOptions{false, true});
  std::string bytes = cp437.Run("", faces);
  std::string shown = utf8.Run("", faces);
  EXPECT_EQ(shown, Utf8Screen().Translate(bytes));
  EXPECT_NE(shown.find("\x1b[0m\x1b[2J\x1b[H"), std::string::npos) << "the clear homes once";
  EXPECT_NE(shown.find("│Q♥       │"), std::string::npos) << shown;
  EXPECT_NE(shown.find("│A♠       │"), std::string::npos) << shown;
  EXPECT_NE(shown.find("░░░░░░░░░░░"), std::string::npos) << shown;

  // A whole table screen, byte for byte as its CP437 twin shown as UTF-8.
  GameVisit plainTable;
  GameVisit utf8Table(7, "60", LineOptions{false, true});
  plainTable.player().goldInHand = utf8Table.player().goldInHand = 1000;
  EXPECT_EQ(utf8Table.Run("10\rSR", PlayDrawPoker),
            Utf8Screen().Translate(plainTable.Run("10\rSR", PlayDrawPoker)));
}

}  // namespace
