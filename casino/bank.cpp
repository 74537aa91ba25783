#include "casino/bank.h"

#include <algorithm>
#include <cstdint>
#include <limits>
#include <string>

#include "platform/number_text.h"

namespace {

// The longest amount text the bank will read.
constexpr size_t kLongestAmount = 8;

void PrintBalances(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorPrint("  Gold in Hand:" + SignedText(visit.player.goldInHand));
  kit.DoorPrintLine("  Gold in Bank:" + SignedText(visit.player.goldInBank));
}

void BankScreen(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorClearScreen();
  kit.DoorColor(PcColour::kWhite);
  kit.DoorPrint("   Wyrmhold - ");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("Bank");
  kit.DoorColor(PcColour::kBlue);
  kit.DoorPrintLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrint("  A polite clerk approaches.  ");
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrintLine("Can I help you sir?");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("   (\x1b[35mD\x1b[32m)eposit Gold");
  kit.DoorPrintLine("   (\x1b[35mW\x1b[32m)ithdraw Gold");
  kit.DoorPrintLine("   (\x1b[35mT\x1b[32m)ransfer Gold");
  kit.DoorPrintLine("   (\x1b[35mR\x1b[32m)eturn to Casino");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  PrintBalances(visit);
  kit.DoorPrintLine("");
}

void TransactionScreen(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorClearScreen();
  kit.DoorColor(PcColour::kWhite);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("  Ye Ole Bank ");
  kit.DoorColor(PcColour::kMagenta);
  std::string separator;
  for (int i = 0; i < 40; ++i) separator += "-=";
  kit.DoorPrintLine(separator);
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  PrintBalances(visit);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
}

// Asks for an amount and moves it from source to target. 1 means all of
// the source, and so does anything above it; nothing at all moves for an
// amount that is not a positive number.
void Transfer(CasinoVisit& visit, const std::string& question, int32_t& source, int32_t& target) {
  DoorKit& kit = visit.kit;
  TransactionScreen(visit);
  std::string text;
  for (;;) {
    kit.DoorPrintLine(question);
    text.clear();
    text = kit.DoorInputLine("  AMOUNT:", {12, PcColour::kWhite});
    if (text.size() <= kLongestAmount) break;
    kit.DoorPrintLine("");
    kit.DoorPrintLine("  That number is to big to process!");
  }
  const double value = TextValue(text);
  if (value > 0) {
    int32_t amount = RoundToInt32(value);
    if (value == 1 || value > source) amount = source;
    // The target field holds 32 bits: what it cannot take stays where it
    // was, so hand + bank never changes.
    const int64_t fits =
        std::clamp<int64_t>(amount, std::numeric_limits<int32_t>::min() - int64_t{target},
                            std::numeric_limits<int32_t>::max() - int64_t{target});
    amount = static_cast<int32_t>(fits);
    target += amount;
    source -= amount;
    // Saved before the caller is told: a hang-up after "Done!" keeps it.
    SavePlayer(visit);
    kit.DoorColor(PcColour::kYellow);
    kit.DoorPrintLine("");
    kit.DoorPrintLine("  Done!");
  }
  kit.DoorPrintLine("");
}

}  // namespace

void VisitBank(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  CasinoPlayer& player = visit.player;
  BankScreen(visit);
  for (;;) {
    kit.DoorPrintLine("  The Bank     (W,D,R,T,Q)  (? for menu)");
    kit.DoorPrintLine("");
    const std::string key = kit.DoorPromptKey(
        "  Your command, \x1b[1m" + visit.displayName + "?  :\x1b[0;32m", "QDWTR?");
    if (key == "R" || key == "Q") return;
    if (key == "?") {
      BankScreen(visit);
    } else if (key == "D") {
      Transfer(visit, "  How much would you like to deposit?  (1 for all of it)", player.goldInHand,
               player.goldInBank);
      kit.DoorColor(PcColour::kGreen);
    } else if (key == "W") {
      Transfer(visit, "  How much would you like to withdraw?  \x1b[32;1m(1 for all of it)",
               player.goldInBank, player.goldInHand);
      kit.DoorColor(PcColour::kGreen);
    } else if (key == "T") {
      kit.DoorPrintLine("");
      kit.DoorPrintLine("");
      kit.DoorPrintLine(" \x1b[31m You can not transfer funds from the casino!\x1b[32m");
      kit.DoorPrintLine("");
    }
  }
}
