#include "casino/blackjack.h"

#include <algorithm>
#include <limits>

#include "casino/limits.h"
#include "platform/number_text.h"

namespace {

// The longest wager text the tables will read.
constexpr size_t kLongestWager = 8;
// M never asks for more than this.
constexpr int32_t kLargestMaxWager = 100000000;
// A hand never starts with fewer cards than one hand can use left in the shoe.
constexpr int kMostDealtBeforeHand = 42;

constexpr int kDealerRow = 4;
constexpr int kPlayerRow = 14;

const std::string kTitle = "  Ember Wyvern Casino - \x1b[0;32mBlack Jack Table\x1b[31m";
const std::string kSeparator =
    "-=-=-=-=-=--=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=";
const std::string kNotFinished = "  Not finnished with that one yet";

// The title and limit line, then the separator.
void TableHeader(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorPrint(kTitle);
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine(TableLimitText(visit));
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrintLine(kSeparator);
}

void EntranceScreen(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  ResetShoe(visit.shoe);
  kit.DoorClearScreen();
  kit.DoorColor(PcColour::kWhite);
  kit.DoorPrintLine("");
  TableHeader(visit);
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("  Feeling lucky, you head for the empty chair at the black jack table ");
  kit.DoorPrintLine("  The other players pause to look at you for a moment then go back to");
  kit.DoorPrintLine("  thier cards. The dealer looks at you and speaks in a gruff tone.");
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrintLine("  Well you gonna sit there or place a bet?");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("  (\x1b[35mB\x1b[32m)et on a hand");
  kit.DoorPrintLine("  (\x1b[35mL\x1b[32m)eave the table");
}

// The entrance menu until B or a key that leaves: true for B.
bool EntranceMenu(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  for (;;) {
    kit.DoorPrintLine("");
    kit.DoorPrintLine("  Black Jack (\x1b[35mB, L, R, Q\x1b[32m)    (? for menu)");
    kit.DoorPrintLine("");
    const std::string key =
        kit.DoorPromptKey("  Your Command, " + visit.displayName + "?  :", "BPLRQ?");
    kit.DoorPrintLine("");
    if (key == "B") return true;
    if (key == "L" || key == "R" || key == "Q") return false;
    // P shows its line; ? only shows the menu again, since a hand must
    // never be dealt with a wager that has not passed the checks.
    if (key == "P") kit.DoorPrintLine(kNotFinished);
  }
}

bool IsBlackjack(const Hand& hand) {
  return hand.Slot(3).rank == 0 && HandValue(hand) == 21;
}

void ClearHands(CasinoVisit& visit) {
  for (int slot = 1; slot <= 7; ++slot) {
    visit.playerHand.Slot(slot).rank = 0;
    visit.dealerHand.Slot(slot).rank = 0;
  }
}

void ShowCard(CasinoVisit& visit, const Hand& hand, int slot, int row) {
  const Card& card = hand.Slot(slot);
  DrawCardFace(visit.kit, row, SlotOffset(slot), card.rank, card.suit);
}

void DealAndShow(CasinoVisit& visit, Hand& hand, int slot, int row) {
  DealCard(visit, hand, slot);
  ShowCard(visit, hand, slot, row);
}

// The caller's two cards and the dealer's open one, all dealt before any is
// shown, so a hand cut short while they are drawn is still a whole deal.
// The hole card is dealt only when the dealer plays.
void DealOpeningCards(CasinoVisit& visit) {
  DealCard(visit, visit.playerHand, 1);
  DealCard(visit, visit.playerHand, 2);
  DealCard(visit, visit.dealerHand, 2);
}

void ShowOpeningCards(CasinoVisit& visit) {
  ShowCard(visit, visit.playerHand, 1, kPlayerRow);
  ShowCard(visit, visit.playerHand, 2, kPlayerRow);
  DrawCardBack(visit.kit, kDealerRow, SlotOffset(1));
  ShowCard(visit, visit.dealerHand, 2, kDealerRow);
}

// The caller hits until standing, five cards or a bust: true when bust.
bool CallersTurn(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  int next = 3;
  for (;;) {
    kit.DoorLocate(22, 1);
    kit.DoorColor(PcColour::kGreen);
    const std::string key =
        kit.DoorPromptKey("          (\x1b[35mH\x1b[32m)it, (\x1b[35mS\x1b[32m)tand  ", "HS");
    if (key == "S") return false;
    DealAndShow(visit, visit.playerHand, next, kPlayerRow);
    ++next;
    ShowTotals(visit);
    if (HandValue(visit.playerHand) > 21) return true;
    if (next == 6) return false;
  }
}

// The hole card, then the dealer draws to 17 or five cards.
void DealersTurn(CasinoVisit& visit) {
  DealAndShow(visit, visit.dealerHand, 1, kDealerRow);
  for (int next = 3;; ++next) {
    ShowTotals(visit);
    if (!DealerDraws(visit.dealerHand)) return;
    DealAndShow(visit, visit.dealerHand, next, kDealerRow);
  }
}

// The dealer's turn without a screen, from wherever it stands: the hole
// card when it is not dealt yet, then the cards the dealer still draws.
void DealerPlaysOut(CasinoVisit& visit) {
  Hand& dealer = visit.dealerHand;
  if (dealer.Slot(1).rank == 0) DealCard(visit, dealer, 1);
  for (int next = 3; DealerDraws(dealer); ++next) {
    if (dealer.Slot(next).rank == 0) DealCard(visit, dealer, next);
  }
}

// The hand of a caller the kit has ended the session for, finished as if
// the caller had stood: the dealer plays out unless the caller is bust, and
// the hand is paid and saved. Nothing is shown; the caller is gone.
void FinishHandOfAGoneCaller(CasinoVisit& visit) {
  if (HandValue(visit.playerHand) <= 21) DealerPlaysOut(visit);
  SettleWager(visit);
}

void PlayHand(CasinoVisit& visit) {
  ReshuffleBeforeHand(visit.shoe);
  ClearHands(visit);
  DealOpeningCards(visit);
  try {
    ShowOpeningCards(visit);
    if (!CallersTurn(visit)) DealersTurn(visit);
  } catch (const DoorSessionEnd&) {
    FinishHandOfAGoneCaller(visit);
    throw;
  }
  SettleHand(visit);
}

}  // namespace

void ReshuffleBeforeHand(CardShoe& shoe) {
  if (shoe.dealtCount > kMostDealtBeforeHand) ResetShoe(shoe);
}

bool DealerDraws(const Hand& dealer) {
  return dealer.Slot(5).rank == 0 && HandValue(dealer) < 17;
}

HandResult DecideHand(const Hand& player, const Hand& dealer) {
  const int playerTotal = HandValue(player);
  const int dealerTotal = HandValue(dealer);
  const bool playerFive = player.Slot(5).rank != 0;
  const bool dealerFive = dealer.Slot(5).rank != 0;
  if (playerTotal > 21) return HandResult::kCallerBusted;
  if (dealerTotal > 21) return HandResult::kDealerBusted;
  if (IsBlackjack(dealer)) return IsBlackjack(player) ? HandResult::kPush : HandResult::kLoss;
  if (IsBlackjack(player)) return HandResult::kNatural;
  if (playerFive && !dealerFive) return HandResult::kWin;
  if (dealerFive && !playerFive) return HandResult::kLoss;
  if (playerTotal < dealerTotal) return HandResult::kLoss;
  if (playerTotal > dealerTotal) return HandResult::kWin;
  return HandResult::kPush;
}

int16_t HandValue(const Hand& hand) {
  int total = 0;
  int aces = 0;
  for (const Card& card : hand.cards) {
    if (card.rank == 1) {
      ++aces;
    } else if (card.rank >= 2 && card.rank <= 9) {
      total += card.rank;
    } else if (card.rank >= 10) {
      total += 10;
    }
  }
  for (; aces > 1; --aces) total += 1;
  if (aces == 1) total += total <= 10 ? 11 : 1;
  return static_cast<int16_t>(total);
}

void ShowTotals(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorColor(PcColour::kGreen);
  kit.DoorLocate(11, 3);
  kit.DoorPrintLine("Dealer has" + SignedText(HandValue(visit.dealerHand)));
  kit.DoorLocate(13, 3);
  kit.DoorPrintLine("Player has" + SignedText(HandValue(visit.playerHand)));
}

int WagerDirection(HandResult result) {
  switch (result) {
    case HandResult::kDealerBusted:
    case HandResult::kNatural:
    case HandResult::kWin:
      return 1;
    case HandResult::kCallerBusted:
    case HandResult::kLoss:
      return -1;
    case HandResult::kPush:
      break;
  }
  return 0;
}

HandResult SettleWager(CasinoVisit& visit) {
  const HandResult result = DecideHand(visit.playerHand, visit.dealerHand);
  // A natural pays two coins per coin wagered.
  if (result == HandResult::kNatural) visit.tableWager = RoundToInt32(2.0 * visit.tableWager);
  if (WagerDirection(result) != 0) {
    ChangeGoldInHand(visit.player, WagerDirection(result) * int64_t{visit.tableWager});
  }
  SaveSettledHand(visit);
  return result;
}

void SettleHand(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  const HandResult result = SettleWager(visit);
  kit.DoorColor(PcColour::kLightBlue);
  kit.DoorLocate(12, 3);
  if (result == HandResult::kCallerBusted) kit.DoorPrint("You Busted ");
  if (result == HandResult::kDealerBusted) kit.DoorPrint("Dealer Busted ");
  switch (WagerDirection(result)) {
    case 1:
      kit.DoorPrint("You win" + SignedText(visit.tableWager) + " Gold");
      break;
    case -1:
      kit.DoorPrint("You loose" + SignedText(visit.tableWager) + " Gold");
      break;
    default:
      kit.DoorPrint("No winner this hand!");
      break;
  }
  CheckWinningsLimit(visit);
}

WagerCheck CheckWager(const CasinoVisit& visit, const std::string& reply, WagerPrompt prompt) {
  const int32_t gold = visit.player.goldInHand;
  WagerCheck check;
  if (reply.size() > kLongestWager) {
    check.refusal = {"", "  That number is to big to process!"};
    return check;
  }
  check.number = TextValue(reply == "M" || reply == "m" ? MaxWagerText(visit) : reply);
  const double number = check.number;
  if (number < 0) {
    check.refusal = {"", "  Very funny, We do not except negative bets around here!"};
  } else if (visit.maxBet > 0 && number > visit.maxBet) {
    check.refusal = {"", "  Very funny, the Sysop has set a\x1b[0;31m" + SignedText(visit.maxBet) +
                             " \x1b[0;32mGold coins Limit!"};
  } else if (number == 0) {
    // 0 leaves the table whatever the purse holds, a negative one included.
    check.accepted = true;
  } else if (prompt == WagerPrompt::kFirst && number > gold) {
    check.refusal = {
        "", "  Very funny, you only have\x1b[1;32m" + SignedText(gold) + " \x1b[0;32mGold coins!"};
  } else if (prompt == WagerPrompt::kNext && RoundToInt32(number) > gold) {
    check.refusal = {"", "Very funny, You don't have that much gold", ""};
  } else if (BeyondWagerRange(number)) {
    // Only a next wager with a full 32-bit purse gets here with such a number.
    check.refusal = {"", "  That number is to big to process!"};
  } else {
    check.accepted = true;
  }
  return check;
}

void AskFirstWager(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  for (;;) {
    ChargePlayTime(visit);
    kit.DoorPrintLine("");
    std::string reply;
    reply = kit.DoorInputLine("  You have\x1b[1;32m" + SignedText(visit.player.goldInHand) +
                                  " \x1b[0;32mgold how much would you like to bet? ",
                              {8, PcColour::kWhite});
    const WagerCheck check = CheckWager(visit, reply, WagerPrompt::kFirst);
    if (check.accepted) {
      visit.tableWager = RoundToInt32(check.number);
      return;
    }
    for (const std::string& line : check.refusal) kit.DoorPrintLine(line);
  }
}

void AskWager(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorLocate(22, 1);
  kit.DoorPrint(std::string(78, ' '));
  kit.DoorLocate(22, 1);
  for (;;) {
    kit.DoorPrint("  You have" + SignedText(visit.player.goldInHand) + " Gold  ");
    std::string reply;
    reply = kit.DoorInputLine(" Your wager Please ( 0 to exit)", {8, PcColour::kWhite});
    const WagerCheck check = CheckWager(visit, reply, WagerPrompt::kNext);
    if (check.accepted) {
      visit.tableWager = RoundToInt32(check.number);
      return;
    }
    for (const std::string& line : check.refusal) kit.DoorPrintLine(line);
  }
}

std::string MaxWagerText(const CasinoVisit& visit) {
  int32_t most = visit.player.goldInHand;
  if (visit.maxBet > 0) most = std::min(most, visit.maxBet);
  return IntText(std::min(most, kLargestMaxWager));
}

std::string TableLimitText(const CasinoVisit& visit) {
  if (visit.maxBet > 0) return "   Limit" + SignedText(visit.maxBet);
  return "    No Limit!";
}

bool BeyondWagerRange(double number) {
  const double coins = RoundHalfEven(number);
  return !(coins >= std::numeric_limits<int32_t>::min() &&
           coins <= std::numeric_limits<int32_t>::max());
}

void ChangeGoldInHand(CasinoPlayer& player, int64_t amount) {
  player.goldInHand = RoundToInt32(static_cast<double>(player.goldInHand + amount));
}

void PlayBlackjack(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  EntranceScreen(visit);
  if (!EntranceMenu(visit)) return;
  AskFirstWager(visit);
  for (;;) {
    ChargePlayTime(visit);
    kit.DoorClearScreen();
    kit.DoorColor(PcColour::kWhite);
    TableHeader(visit);
    if (visit.tableWager == 0) return;
    PlayHand(visit);
    kit.DoorColor(PcColour::kGreen);
    kit.DoorLocate(22, 1);
    ChargePlayTime(visit);
    kit.DoorPrintLine(
        "  Black Jack (\x1b[35mB\x1b[32m)et, (\x1b[35mL\x1b[32m)eave,    (\x1b[35m?\x1b[32m for "
        "menu)");
    const std::string key = kit.DoorPromptKey("", "BPLRQ?");
    if (key == "Q" || key == "R" || key == "L") return;
    visit.tableWager = 0;
    if (key == "B") {
      AskWager(visit);
    } else if (key == "P") {
      kit.DoorPrintLine(kNotFinished);
    }
  }
}
