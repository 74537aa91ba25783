#include "casino/draw_poker.h"

#include <array>
#include <span>
#include <string>

#include "casino/blackjack.h"
#include "casino/limits.h"
#include "platform/number_text.h"
#include "shared/bytes.h"

namespace {

constexpr size_t kLongestWager = 8;
// A card is seven rows high, so the hand fills rows 12 to 18, between the wager line on row 10 and
// the result on row 20.
constexpr int kCardRow = 12;
constexpr int kSlots = 5;

// Rank names in the hand's name, by rank 1-13.
const std::array<const char*, 13> kGroupNames = {"Aces",  "Duces",  "Threes", "Four s", "Fives",
                                                 "Sixes", "Sevens", "Eights", "Nines",  "Tens",
                                                 "Jacks", "Queens", "Kings"};

// A rank outside 1-13 gives the kind alone, which keeps the index inside the table. "Three" with
// rank 12 gives "Three Queens".
std::string GroupName(const char* kind, int16_t groupRank) {
  if (groupRank < 1 || groupRank > 13) return kind;
  return std::string(kind) + " " + kGroupNames[groupRank - 1];
}

void PayTableScreen(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  const GameOptions& o = visit.options;
  kit.DoorColor(PcColour::kWhite);
  kit.DoorClearScreen();
  kit.DoorPrint("  Ember Wyvern Casino -\x1b[32m Draw Poker\x1b[31m");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine(TableLimitText(visit));
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrint("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  kit.DoorPrintLine(kit.DoorCenter(o.minWinningPair > 2 ? o.pairRankName + " or better  1-1"
                                                        : std::string("Pair 1-1")));
  kit.DoorPrintLine("                  2 Pair      " + IntText(o.payTwoPair) +
                    "-1      Flush             " + IntText(o.payFlush) + "-1");
  kit.DoorPrintLine("                  3 of Kind   " + IntText(o.payThreeOfKind) +
                    "-1      4 Of Kind         " + IntText(o.payFourOfKind) + "-1   ");
  kit.DoorPrintLine("                  Straight    " + IntText(o.payStraight) +
                    "-1      Straight Flush   " + IntText(o.payStraightFlush) + "-1");
  kit.DoorPrintLine("                  Fullhouse  " + IntText(o.payFullHouse) +
                    "-1      Royal Flush      " + IntText(o.payRoyalFlush) + "-1");
  kit.DoorPrintLine("");
  kit.DoorPrintLine(std::string(28, ' '));
}

// kRefused makes the table ask again, kLeave returns to the casino floor, and only kAccepted
// starts a hand.
enum class Wager { kAccepted, kRefused, kLeave };

// A refusal stands from row 10, column 19 until the caller presses a key,
// then the row is cleared.
Wager Refuse(DoorKit& kit, const std::string& text) {
  kit.DoorLocate(10, 19);
  kit.DoorPrint(text);
  kit.DoorPrint("\x1b[1;34m Press a key\x1b[0;32m");
  kit.DoorGetKey();
  kit.DoorLocate(10, 1);
  kit.DoorPrint(std::string(70, ' '));
  return Wager::kRefused;
}

// The wager prompt and its checks in their order.
Wager AskPokerWager(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  const int32_t gold = visit.player.goldInHand;
  kit.DoorLocate(22, 1);
  kit.DoorPrint("  You have\x1b[1;32m" + SignedText(gold) + " \x1b[0;32mgold in hand.");
  kit.DoorLocate(10, 3);
  kit.DoorColor(PcColour::kYellow);
  std::string reply;
  reply = kit.DoorInputLine("Place your bet; ", {8, PcColour::kGreen});
  const std::string tooBig = "\x1b[31mThat number is to big to process!";
  if (reply.size() > kLongestWager) return Refuse(kit, tooBig);
  if (reply == "M" || reply == "m") {
    reply = MaxWagerText(visit);
    kit.DoorLocate(10, 19);
    kit.DoorPrint(reply);
  }
  const double number = TextValue(reply);
  if (number < 0) return Refuse(kit, " \x1b[31mVery funny, ");
  visit.tableWager = RoundToInt32(number);
  if (number == 0) return Wager::kLeave;
  if (number > gold) {
    return Refuse(kit, "\x1b[31mYou only have\x1b[1;32m" + SignedText(gold) + " \x1b[0;32mGold!");
  }
  if (visit.maxBet > 0 && number > visit.maxBet) {
    return Refuse(kit, "\x1b[31mSysop has set a\x1b[1;32m" + SignedText(visit.maxBet) +
                           " \x1b[0;32mcoin limit!");
  }
  return Wager::kAccepted;
}

void ShowCard(CasinoVisit& visit, int slot) {
  const Card& card = visit.playerHand.Slot(slot);
  DrawCardFace(visit.kit, kCardRow, SlotOffset(slot), card.rank, card.suit);
}

// Deals five fresh cards, lets the caller mark discards and replaces them.
// Cards are dealt before they are shown, so the hand always holds a whole
// deal, or a whole draw once D or S was pressed. When the kit ends the
// session meanwhile, that hand is paid and saved as it stands (the cards
// held, no further draw) before the end goes on.
void DealAndDraw(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  std::array<int16_t, kSlots> discardFlags{};
  ResetShoe(visit.shoe);
  for (int slot = 1; slot <= kSlots; ++slot) {
    discardFlags[slot - 1] = 0;
    DealCard(visit, visit.playerHand, slot);
  }
  try {
    for (int slot = 1; slot <= kSlots; ++slot) ShowCard(visit, slot);
    for (;;) {
      kit.DoorLocate(22, 1);
      kit.DoorColor(PcColour::kGreen);
      const std::string key = kit.DoorPromptKey(
          "  (\x1b[35mD\x1b[32m)raw, (\x1b[35m1-5\x1b[32m) To Discard, (\x1b[35m1-5\x1b[32m) To "
          "Cancel, (\x1b[35mS\x1b[32m)tand Fat",
          "SD12345");
      if (key == "D" || key == "S") break;
      const int slot = key[0] - '0';
      int16_t& flag = discardFlags[slot - 1];
      if (flag == 1) {
        flag = 0;
        ShowCard(visit, slot);
      } else {
        flag = 1;
        DrawCardBack(kit, kCardRow, SlotOffset(slot));
      }
    }
    // The discards stay out of the shoe, so no replacement repeats a card.
    for (int slot = 1; slot <= kSlots; ++slot) {
      if (discardFlags[slot - 1] == 1) DealCard(visit, visit.playerHand, slot);
    }
    for (int slot = 1; slot <= kSlots; ++slot) {
      if (discardFlags[slot - 1] == 1) ShowCard(visit, slot);
    }
  } catch (const DoorSessionEnd&) {
    SettlePokerWager(visit, EvaluateHand(visit.playerHand));
    throw;
  }
}

}  // namespace

void SetPairRankName(CasinoVisit& visit) {
  const char* name = PluralRankName(visit.options.minWinningPair);
  if (name != nullptr) visit.options.pairRankName = FitText(name, 6);
}

// Works on the first five of the seven slots and reorders them in place. As ranks move and suits
// do not, a slot may no longer match its picture, so call this only after the last ShowCard of a
// hand.
HandEvaluation EvaluateHand(Hand& hand) {
  return EvaluateHand(std::span<Card, 5>(hand.cards.data(), kSlots));
}

PokerSettlement SettlePokerWager(CasinoVisit& visit, HandEvaluation evaluation) {
  const PaidHand paid = PayFigure(visit.options, evaluation);
  PokerSettlement settlement;
  settlement.handScore = paid.handScore;  // a pair too small counts as nothing; its name stays
  // The name follows the evaluation's own score, while settlement.handScore follows the pay table,
  // so the two can differ.
  switch (evaluation.handScore) {
    case 2:
      settlement.name = GroupName("Pair of", evaluation.groupRank);
      break;
    case 4:
      settlement.name = "2 Pair";
      break;
    case 6:
      settlement.name = GroupName("Three", evaluation.groupRank);
      break;
    case 8:
      settlement.name = "Fullhouse";
      break;
    case 10:
      settlement.name = GroupName("Four", evaluation.groupRank);
      break;
    case 12:
      settlement.name = "Straight";
      break;
    case 14:
      settlement.name = "Flush";
      break;
    case 16:
      settlement.name = "Straight Flush";
      break;
    case 20:
      settlement.name = "Royal Flush";
      break;
    default:
      settlement.name = "Nothing";
      break;
  }
  // The return is 32 bits; a pay figure times a large wager stops at its end.
  settlement.payout = RoundToInt32(static_cast<double>(int64_t{paid.figure} * visit.tableWager));
  // A figure of 4 on a wager of 100 returns 400 and adds 300 to the gold; a figure of 0 takes the
  // 100. This must come before the save, which works out the totals from goldInHand.
  ChangeGoldInHand(visit.player, int64_t{settlement.payout} - visit.tableWager);
  SaveSettledHand(visit);
  return settlement;
}

void PayHand(CasinoVisit& visit, HandEvaluation evaluation) {
  DoorKit& kit = visit.kit;
  const int32_t wager = visit.tableWager;
  const PokerSettlement settlement = SettlePokerWager(visit, evaluation);
  const std::string& name = settlement.name;
  kit.DoorColor(PcColour::kYellow);
  kit.DoorLocate(20, 3);
  if (settlement.handScore == 2) {
    kit.DoorPrint(name + "\x1b[32m You break even this hand");
  } else if (settlement.handScore > 0) {
    kit.DoorPrint(name + "\x1b[32m You win\x1b[35m" +
                  SignedText(int64_t{settlement.payout} - wager) + "\x1b[32m Gold");
  } else {
    kit.DoorPrint(name + "\x1b[32m You loose\x1b[35m" + SignedText(wager) + " \x1b[32mGold");
  }
  CheckWinningsLimit(visit);
}

void PlayDrawPoker(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  PayTableScreen(visit);
  for (;;) {
    const Wager wager = AskPokerWager(visit);
    if (wager == Wager::kLeave) return;
    if (wager == Wager::kRefused) continue;
    kit.DoorColor(PcColour::kGreen);
    kit.DoorLocate(10, 3);
    kit.DoorPrint("Place Your bet; ");
    DealAndDraw(visit);
    PayHand(visit, EvaluateHand(visit.playerHand));
    ChargePlayTime(visit);
    kit.DoorLocate(22, 1);
    const std::string key = kit.DoorPromptKey(
        "\x1b[0;32m  (\x1b[35mN\x1b[32m)ew hand, (\x1b[35mR\x1b[32m)eturn to Casino Floor      "
        "               ",
        "NRQ");
    if (key == "R" || key == "Q") return;
    kit.DoorLocate(20, 1);
    kit.DoorPrint(std::string(70, ' '));
    kit.DoorLocate(22, 1);
    kit.DoorPrint(std::string(70, ' '));
  }
}
