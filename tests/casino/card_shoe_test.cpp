// The shoe's deal and the bytes of the card pictures.
#include "casino/card_shoe.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/casino/game_visit.h"

namespace {

// Ranks 1 to 13 and suits 1 to 4 allow 13 * 4 = 52 pairs, so 52 different pairs in the set mean
// that no card came twice and none was left out.
TEST(CardShoe, FiftyTwoDealsGiveEveryCardOnce) {
  GameVisit g;
  CasinoVisit& visit = g.visit();
  ResetShoe(visit.shoe);
  std::set<std::pair<int, int>> seen;
  for (int i = 0; i < 52; ++i) {
    // The slots go round 1 to 7, so the eighth deal (i = 7) writes slot 1 again. The card must be
    // read before the loop comes back to its slot.
    DealCard(visit, visit.playerHand, 1 + i % 7);
    const Card& card = visit.playerHand.Slot(1 + i % 7);
    EXPECT_GE(card.rank, 1);
    EXPECT_LE(card.rank, 13);
    EXPECT_GE(card.suit, 1);
    EXPECT_LE(card.suit, 4);
    seen.insert({card.rank, card.suit});
  }
  EXPECT_EQ(seen.size(), 52u);
  EXPECT_EQ(visit.shoe.dealtCount, 52);
  for (int16_t used : visit.shoe.used) EXPECT_EQ(used, 1);
  ResetShoe(visit.shoe);
  EXPECT_EQ(visit.shoe.dealtCount, 0);
  for (int16_t used : visit.shoe.used) EXPECT_EQ(used, 0);
}

// Card numbers run suit by suit, 13 ranks to a suit: the rank is (n - 1) % 13 + 1 and the suit is
// (n - 1) / 13 + 1. For 23 that is 22 % 13 + 1 = 10 and 22 / 13 + 1 = 2. The neighbours 13/14,
// 26/27 and 39/40 catch a split that is off by one.
TEST(CardShoe, CardNumbersSplitIntoSuitAndRank) {
  struct Case {
    int number;
    int rank, suit;
  };
  const Case cases[] = {{1, 1, 1},   {13, 13, 1}, {14, 1, 2},  {26, 13, 2}, {27, 1, 3},
                        {39, 13, 3}, {40, 1, 4},  {52, 13, 4}, {23, 10, 2}};
  for (const Case& c : cases) {
    GameVisit g;
    CasinoVisit& visit = g.visit();
    // Only card `number` is left in the shoe, so the deal must find it.
    visit.shoe.used.fill(1);
    // The flags count from 0 and the card numbers from 1, so card 52 is flag 51.
    visit.shoe.used[c.number - 1] = 0;
    visit.shoe.dealtCount = 51;
    DealCard(visit, visit.dealerHand, 3);
    EXPECT_EQ(visit.dealerHand.Slot(3).rank, c.rank) << c.number;
    EXPECT_EQ(visit.dealerHand.Slot(3).suit, c.suit) << c.number;
    EXPECT_EQ(visit.shoe.used[c.number - 1], 1) << c.number;
    EXPECT_EQ(visit.shoe.dealtCount, 52) << c.number;
  }
}

// The step is 14 columns, 4 + 14 * (n - 1). A picture is 11 wide, which leaves 3 free columns
// between neighbours.
TEST(CardShoe, SlotOffsets) {
  const int expected[] = {4, 18, 32, 46, 60};
  for (int n = 1; n <= 5; ++n) EXPECT_EQ(SlotOffset(n), expected[n - 1]) << n;
}

// Seven picture rows, each after the cursor-forward by the offset.
std::string Picture(int offset, const std::string (&rows)[7]) {
  // The line end takes the cursor back to column 1, so the forward move is needed again on each
  // row. Offset 4 puts the left edge at column 5.
  std::string bytes;
  for (const std::string& row : rows)
    bytes += "\x1b[" + std::to_string(offset) + "C" + row + "\r\n";
  return bytes;
}

// Code page 437 line-drawing bytes: a corner, nine dashes and a corner, 11 in all like the other
// rows.
const std::string kTop = "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF";
const std::string kBottom = "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9";
const std::string kEmpty = "\xB3         \xB3";

TEST(CardPictures, FacesAndBackByteForByte) {
  struct Case {
    const char* name;
    int row, offset, rank, suit;  // rank 0: the back
    // Red (31) for suits 1 and 2, black (30) for 3 and 4, both on white (47); the back sets blue
    // (34) alone.
    std::string colour;
    std::string expected;
  };
  // Some literals are split after \xB3 because a hex escape takes in all the hex digits that
  // follow it: \xB3A or \xB310 would be read as one escape. K is no hex digit, so the king's row
  // needs no split.
  const Case cases[] = {
      {"ace of hearts", 12, 4, 1, 1, "\x1b[31m\x1b[47m",
       Picture(4, {kTop,
                   "\xB3"
                   "A\x03       \xB3",
                   kEmpty, "\xB3    \x03    \xB3", kEmpty, "\xB3       A\x03\xB3", kBottom})},
      {"ten of clubs at the last slot", 14, 60, 10, 3, "\x1b[30m\x1b[47m",
       Picture(60, {kTop,
                    "\xB3"
                    "10\x05      \xB3",
                    kEmpty, "\xB3   Ten   \xB3", kEmpty, "\xB3      10\x05\xB3", kBottom})},
      {"king of spades", 4, 18, 13, 4, "\x1b[30m\x1b[47m",
       Picture(18, {kTop, "\xB3K\x06       \xB3", kEmpty, "\xB3  King   \xB3", kEmpty,
                    "\xB3       K\x06\xB3", kBottom})},
      {"seven of diamonds", 12, 32, 7, 2, "\x1b[31m\x1b[47m",
       Picture(32, {kTop,
                    "\xB3"
                    "7\x04       \xB3",
                    "\xB3   \x04\x04\x04   \xB3", "\xB3    \x04    \xB3",
                    "\xB3   \x04\x04\x04   \xB3", "\xB3       7\x04\xB3", kBottom})},
      {"two of hearts", 12, 46, 2, 1, "\x1b[31m\x1b[47m",
       Picture(46, {kTop,
                    "\xB3"
                    "2\x03       \xB3",
                    "\xB3   \x03     \xB3", kEmpty, "\xB3     \x03   \xB3", "\xB3       2\x03\xB3",
                    kBottom})},
      {"back", 4, 4, 0, 0, "\x1b[34m",
       Picture(4, {std::string(11, '\xB0'), std::string(11, '\xB0'), std::string(11, '\xB0'),
                   std::string(11, '\xB0'), std::string(11, '\xB0'), std::string(11, '\xB0'),
                   std::string(11, '\xB0')})},
  };
  for (const Case& c : cases) {
    GameVisit g;
    const std::string out = g.Run("", [&](CasinoVisit& visit) {
      visit.kit.DoorClearScreen();
      if (c.rank == 0) {
        DrawCardBack(visit.kit, c.row, c.offset);
      } else {
        DrawCardFace(visit.kit, c.row, c.offset, c.rank, c.suit);
      }
    });
    EXPECT_EQ(out, "\x1b[0m\x1b[2J\x1b[H" + At(c.row, 1) + c.colour + c.expected) << c.name;
  }
}

TEST(CardPictures, PipRowsOfEveryRank) {
  // Rows 3 to 5 of each face (clubs): the suit at the listed inner columns,
  // a word on the middle row of the ten and the court cards.
  const std::string dash = "         ";
  const std::string centre = "    \x05    ";
  const std::string pair = "   \x05 \x05   ";
  const std::string three = "   \x05\x05\x05   ";
  struct Case {
    int rank;
    std::string rows[3];
  };
  const Case cases[] = {
      {1, {dash, centre, dash}},
      {2, {"   \x05     ", dash, "     \x05   "}},
      {3, {"   \x05     ", centre, "     \x05   "}},
      {4, {pair, dash, pair}},
      {5, {pair, centre, pair}},
      {6, {pair, pair, pair}},
      {7, {three, centre, three}},
      {8, {three, pair, three}},
      {9, {three, three, three}},
      {10, {dash, "   Ten   ", dash}},
      {11, {dash, "  Jack   ", dash}},
      {12, {dash, "  Queen  ", dash}},
      {13, {dash, "  King   ", dash}},
  };
  for (const Case& c : cases) {
    GameVisit g;
    const std::string out =
        g.Run("", [&](CasinoVisit& visit) { DrawCardFace(visit.kit, 4, 32, c.rank, 3); });
    std::string rows;
    for (const std::string& inner : c.rows) rows += "\x1b[32C\xB3" + inner + "\xB3\r\n";
    // Each search starts one byte past the match before it, so the third match is the start of row
    // 3, below the top border and the corner rank.
    const size_t third = out.find("\x1b[32C", out.find("\x1b[32C", out.find("\x1b[32C") + 1) + 1);
    ASSERT_NE(third, std::string::npos) << c.rank;
    EXPECT_EQ(out.substr(third, rows.size()), rows) << c.rank;
  }
}

}  // namespace
