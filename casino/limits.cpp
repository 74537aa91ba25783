#include "casino/limits.h"

#include <algorithm>
#include <limits>
#include <string_view>

#include "platform/number_text.h"

namespace {

// Clamps while the value is still 64 bits wide, so a sum too large stops at the limit instead of
// wrapping.
int32_t ClampToInt32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                  std::numeric_limits<int32_t>::max()));
}

// Play minutes above this stand for the 1000 of "no daily limit".
constexpr int kMostDailyMinutes = 30;

struct HourMinute {
  int hour;
  int minute;
};

// The number before the first ':' and the one between the first and second.
HourMinute SplitTime(std::string_view time) {
  // "14:35:20" gives 14 and 35. Without a colon the whole text is the hour and the minute text
  // stays empty.
  const size_t first = time.find(':');
  const std::string_view hour = time.substr(0, first);
  std::string_view minute;
  if (first != std::string_view::npos) {
    minute = time.substr(first + 1);
    minute = minute.substr(0, minute.find(':'));
  }
  return {RoundToInt32(TextValue(hour)), RoundToInt32(TextValue(minute))};
}

// "Max Bet = 2700" or "Max Bet = No Limit!" after the given indent.
std::string LimitLine(const std::string& indent, const std::string& label, int32_t limit) {
  // No space follows the equals sign because SignedText puts one before a positive number.
  if (limit > 0) return indent + label + " =" + SignedText(limit);
  return indent + label + " = No Limit!";
}

void PrintSettings(CasinoVisit& visit, const std::string& indent) {
  DoorKit& kit = visit.kit;
  kit.DoorPrintLine(LimitLine(indent, "Max Bet", visit.maxBet));
  kit.DoorPrintLine(LimitLine(indent, "Max Winnings", visit.maxWinnings));
  kit.DoorPrintLine(indent + "Max Time per Day =" + SignedText(visit.options.dailyMinutes) +
                    " Minutes");
}

}  // namespace

int32_t ScaledLimit(int32_t base, int16_t level) {
  // Multiplied as doubles, because a large 16-bit level cubed does not fit an int. Base 100 at
  // level 3 gives 2700; a base of 0 gives 0, which the checks take as no limit.
  const double cube = static_cast<double>(level) * level * level;
  return RoundToInt32(static_cast<double>(base) * cube);
}

// The results are stored, not worked out on each use, so this must run again whenever the level or
// a base limit changes.
void ComputeLimits(CasinoVisit& visit) {
  visit.maxBet = ScaledLimit(visit.options.baseBetLimit, visit.player.level);
  visit.maxWinnings = ScaledLimit(visit.options.baseWinLimit, visit.player.level);
}

int MinutesToCharge(const std::string& lastChargeTime, const std::string& now) {
  const HourMinute last = SplitTime(lastChargeTime);
  HourMinute current = SplitTime(now);
  // From 10:58 to 11:03 the minute becomes 63, and 63 - 58 charges 5.
  if (last.hour < current.hour) current.minute += 60;
  if (last.minute < current.minute) return current.minute - last.minute;
  // An equal or earlier minute charges nothing, so the result is never negative.
  return 0;
}

int32_t GoldTotal(const CasinoPlayer& player) {
  return ClampToInt32(static_cast<int64_t>(player.goldInHand) + player.goldInBank);
}

void RefreshBbsMinutesLeft(CasinoVisit& visit) {
  visit.player.bbsMinutesLeft =
      RoundToInt16(static_cast<double>(visit.kit.DoorMinutesLeft().count()));
}

void ChargePlayTime(CasinoVisit& visit) {
  RefreshBbsMinutesLeft(visit);
  CasinoPlayer& player = visit.player;
  // The BBS minutes above are refreshed even when the day has no limit.
  if (player.playMinutesLeft > kMostDailyMinutes) return;
  const std::string now = visit.clock.TimeOfDay();
  const int charged = MinutesToCharge(visit.lastChargeTime, now);
  if (charged > 0) {
    // May fall below zero: 2 minutes left and 5 charged gives -3, hence the test for less than 1
    // rather than for 0.
    player.playMinutesLeft = static_cast<int16_t>(player.playMinutesLeft - charged);
    SavePlayer(visit);
    if (player.playMinutesLeft < 1) ShowTooTired(visit);
  }
  // Moves on even when nothing was charged. No minute is lost by that: 10:05:50 to 10:06:10 still
  // charges 1, as only the minute numbers count.
  visit.lastChargeTime = now;
}

void UpdateTableTotals(CasinoPlayer& player) {
  // Must be set first, as sessionNet on the next line is taken from it.
  player.currentTotal = GoldTotal(player);
  player.sessionNet = ClampToInt32(static_cast<int64_t>(player.currentTotal) - player.entryTotal);
}

bool WinningsLimitPassed(const CasinoVisit& visit) {
  const int64_t dayTotal = static_cast<int64_t>(visit.player.dayNet) + visit.player.sessionNet;
  // Reaching the limit exactly does not pass it: with a limit of 2700, a net of 2700 plays on and
  // 2701 does not.
  return dayTotal > visit.maxWinnings && visit.maxWinnings > 0;
}

void SaveSettledHand(CasinoVisit& visit) {
  UpdateTableTotals(visit.player);
  // The flag is only ever set here, never cleared, so a later loss does not take it back.
  if (WinningsLimitPassed(visit)) visit.player.brokeBank = 1;
  SavePlayer(visit);
}

void CheckWinningsLimit(CasinoVisit& visit) {
  if (WinningsLimitPassed(visit)) ShowBrokeTheBank(visit);
}

void ShowBrokeTheBank(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  visit.player.brokeBank = 1;
  SavePlayer(visit);
  kit.DoorClearScreen();
  kit.DoorColor(PcColour::kWhite);
  kit.DoorPrintLine("Ember Wyvern Casino \x1b[1;32mBroke the Bank");
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrintLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("  Congradulations! You have broken the bank.");
  kit.DoorPrintLine("  You will be allowed to play again tomorrow.");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("Current Settings Are ; ");
  kit.DoorPrintLine("");
  PrintSettings(visit, "");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("These settings will change as your level changes.");
  kit.DoorLocate(22, 1);
  kit.DoorPrintLine(kit.DoorCenter("Press A Key"));
  kit.DoorGetKey();
  SaveAndLeave(visit);
}

void ShowTooTired(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorClearScreen();
  for (int i = 0; i < 3; ++i) kit.DoorPrintLine("");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("  You feel to tired to gamble anymore today.");
  kit.DoorPrintLine("  Try again tomorrow. ");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("  Current Settings Are ; ");
  kit.DoorPrintLine("");
  PrintSettings(visit, "  ");
  kit.DoorPrintLine("");
  if (visit.maxBet > 0 || visit.maxWinnings > 0) {
    kit.DoorPrintLine("  These settings will change as your level changes.");
  }
  kit.DoorPrintLine("");
  kit.DoorPrint("  Press a key ");
  kit.DoorGetKey();
  SaveAndLeave(visit);
}

void SaveAndLeave(CasinoVisit& visit) {
  // The save comes first, before the files are let go, and DoorExit last, because nothing after it
  // runs.
  SavePlayer(visit);
  visit.optionsFile.reset();
  visit.playerFile.reset();
  visit.kit.DoorExit();
}
