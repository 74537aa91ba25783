#include "casino/lottery.h"

#include <algorithm>
#include <array>
#include <string>

#include "casino/blackjack.h"
#include "platform/number_text.h"

namespace {

constexpr int32_t kTicketPrice = 10;
constexpr int kNumbers = 6;
constexpr int kHighestNumber = 45;

struct Prizes {
  int32_t six, five, four;
};

Prizes DrawPrizes(CasinoVisit& visit) {
  Prizes prizes;
  prizes.six = RandomWhole(visit, 1, 100) * 1000000;
  prizes.five = RandomWhole(visit, 1001, 10000);
  prizes.four = RandomWhole(visit, 501, 1000);
  return prizes;
}

int32_t PrizeFor(const Prizes& prizes, int matches) {
  if (matches >= 6) return prizes.six;
  if (matches == 5) return prizes.five;
  if (matches == 4) return prizes.four;
  return 0;
}

// Six picks, each refused while it equals one already made; the pick being
// asked for is still 0, so a reply that reads as 0 is refused too. Numbers
// outside 1-45 are taken and can never match.
void PickNumbers(DoorKit& kit, std::array<int16_t, kNumbers>& picks) {
  kit.DoorPrintLine("Pick your six numbers from 1 to 45");
  for (int k = 1; k <= kNumbers; ++k) {
    for (;;) {
      std::string reply;
      reply = kit.DoorInputLine("Number" + SignedText(k) + " ;", {2, PcColour::kLightGreen});
      const double value = TextValue(reply);
      const auto end = picks.begin() + k;
      if (std::find(picks.begin(), end, value) == end) {
        picks[k - 1] = RoundToInt16(value);
        break;
      }
      kit.DoorPrintLine("You already picked that number! Try again.");
    }
  }
}

// The six winning numbers, all different, in the order they are shown.
using WinningNumbers = std::array<int, kNumbers>;

WinningNumbers DrawWinningNumbers(CasinoVisit& visit) {
  WinningNumbers winning{};
  for (int k = 0; k < kNumbers; ++k) {
    int number = RandomWhole(visit, 1, kHighestNumber);
    while (std::find(winning.begin(), winning.begin() + k, number) != winning.begin() + k) {
      number = RandomWhole(visit, 1, kHighestNumber);
    }
    winning[k] = number;
  }
  return winning;
}

int CountMatches(const WinningNumbers& winning, const std::array<int16_t, kNumbers>& picks) {
  int matches = 0;
  for (int number : winning)
    matches += static_cast<int>(std::count(picks.begin(), picks.end(), number));
  return matches;
}

// The winning numbers one by one, a matched one in yellow.
void ShowWinningNumbers(DoorKit& kit, const WinningNumbers& winning,
                        const std::array<int16_t, kNumbers>& picks) {
  for (int number : winning) {
    kit.DoorWait(Ticks(10));
    for (int16_t pick : picks) {
      if (pick == number) kit.DoorColor(PcColour::kYellow);
    }
    kit.DoorPrint(SignedText(number));
    kit.DoorColor(PcColour::kWhite);
  }
}

// The prize goes into the hand. What it added is counted into entryTotal as
// well, which keeps it out of the table winnings (sessionNet and the winnings
// limit); the launcher reports the prize on its own news line.
void PayPrize(CasinoPlayer& player, int32_t prize) {
  player.lotteryWon = prize;
  const int32_t goldBefore = player.goldInHand;
  ChangeGoldInHand(player, prize);
  player.entryTotal =
      RoundToInt32(static_cast<double>(player.entryTotal) + player.goldInHand - goldBefore);
}

}  // namespace

void VisitLottery(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  CasinoPlayer& player = visit.player;
  if (player.lotteryPlayed >= 1) {
    kit.DoorPrintLine("");
    kit.DoorPrintLine("  Sorry you may only play the lottery once per day!");
    kit.DoorPrintLine("");
  } else {
    const Prizes prizes = DrawPrizes(visit);
    kit.DoorColor(PcColour::kWhite);
    kit.DoorClearScreen();
    kit.DoorPrintLine("Ember Wyvern Casino - \x1b[0;32mLottery");
    kit.DoorPrintLine("\x1b[0;35m-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=");
    kit.DoorPrintLine("\x1b[0;32m");
    kit.DoorPrintLine("Lottery Tickets cost 10 coins each.");
    kit.DoorPrint("Would You like to play? Y/N ;");
    const std::string key = kit.DoorPromptKey("", "YNQ");
    kit.DoorPrintLine("");
    std::array<int16_t, kNumbers> picks{};
    bool ticket = false;
    if (key == "Y") {
      if (player.goldInHand < kTicketPrice) {
        kit.DoorPrintLine("");
        kit.DoorPrintLine("Sorry you don't have 10 gold!");
      } else {
        // A caller who goes while picking has bought nothing: the ticket is
        // paid only with the save below.
        PickNumbers(kit, picks);
        ticket = true;
      }
    }
    // The draw is made before it is shown. A ticket is paid, marked played
    // and its prize paid in one save first, so a caller who goes during the
    // show keeps exactly that and cannot buy a second ticket that day.
    const WinningNumbers winning = DrawWinningNumbers(visit);
    const int matches = CountMatches(winning, picks);
    const int32_t prize = PrizeFor(prizes, matches);
    if (ticket) player.goldInHand -= kTicketPrice;
    PayPrize(player, prize);
    if (ticket) {
      player.lotteryPlayed = 1;
      SavePlayer(visit);
      kit.DoorPrintLine("");
      kit.DoorPrint("Your numbers are..");
      kit.DoorColor(PcColour::kWhite);
      for (int16_t pick : picks) kit.DoorPrint(SignedText(pick));
    }
    kit.DoorPrintLine("");
    kit.DoorColor(PcColour::kGreen);
    kit.DoorPrint("The winning numbers are ..");
    kit.DoorColor(PcColour::kWhite);
    ShowWinningNumbers(kit, winning, picks);
    kit.DoorPrintLine("");
    kit.DoorColor(PcColour::kGreen);
    kit.DoorPrintLine("You Matched\x1b[1;35m" + SignedText(matches) + "\x1b[0;32m Numbers!");
    kit.DoorPrintLine("");
    kit.DoorPrintLine("You win " + SignedText(prize) + " Gold Coins!");
    kit.DoorPrintLine("");
  }
  kit.DoorPrintLine(kit.DoorCenter("Press A Key"));
  kit.DoorGetKey();
}
