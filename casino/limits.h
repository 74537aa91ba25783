// Play limits and daily rules: the bet and winnings limits that grow with the
// caller's level, the daily play minutes, and the two screens that turn a
// caller away for the rest of the casino day.
#pragma once

#include <cstdint>
#include <string>

#include "casino/visit.h"

// base x level^3 in floating point, rounded to the nearest 32-bit integer;
// a product beyond the 32-bit range stops at its end.
int32_t ScaledLimit(int32_t base, int16_t level);

// maxBet and maxWinnings from the options and the loaded level.
void ComputeLimits(CasinoVisit& visit);

// Whole clock minutes charged between two hh:mm:ss times: minute boundaries
// crossed, allowing for one change of hour only (seconds are ignored).
int MinutesToCharge(const std::string& lastChargeTime, const std::string& now);

// bbsMinutesLeft = the kit's minutes left in the BBS session.
void RefreshBbsMinutesLeft(CasinoVisit& visit);

// Charges the minutes since the last charge against the day's play minutes,
// saving when any were charged; ends the visit through ShowTooTired when the
// day's minutes are used up. Not charged while the day has no limit.
void ChargePlayTime(CasinoVisit& visit);

// currentTotal = goldInHand + goldInBank and sessionNet = currentTotal -
// entryTotal, in memory.
void UpdateTableTotals(CasinoPlayer& player);

// True when the day's net gold (dayNet + sessionNet) is above maxWinnings
// while a cap is set.
bool WinningsLimitPassed(const CasinoVisit& visit);

// The save after a settled hand, whose gold is already in goldInHand: the
// totals and, when the hand passed the winnings limit, brokeBank go into the
// same write, so a caller who goes after the hand keeps its result in
// dayNet and is turned away for the day all the same.
void SaveSettledHand(CasinoVisit& visit);

// After a settled hand: ends the visit through ShowBrokeTheBank when the
// day's net gold is above maxWinnings.
void CheckWinningsLimit(CasinoVisit& visit);

// brokeBank is set and saved before the screen shows, so a caller who hangs
// up on it is turned away for the rest of the day.
[[noreturn]] void ShowBrokeTheBank(CasinoVisit& visit);
[[noreturn]] void ShowTooTired(CasinoVisit& visit);

// SavePlayer, close every open file, DoorExit.
[[noreturn]] void SaveAndLeave(CasinoVisit& visit);

// goldInHand + goldInBank, kept within the 32-bit fields that hold it.
int32_t GoldTotal(const CasinoPlayer& player);
