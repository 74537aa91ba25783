// The casino visit from arrival to departure: start-up, the daily gates, the
// entrance, the floor and leaving.
#pragma once

#include <cstdint>

#include "casino/visit.h"
#include "door/door_call.h"
#include "kit/door_kit.h"
#include "platform/clock.h"

// Runs the whole visit on a kit that is already set up. It ends only by the
// kit (DoorSessionEnd) or by a FileError; `seed` seeds the visit's generator.
[[noreturn]] void RunCasinoSession(DoorKit& kit, Clock& clock, const DoorCall& call, uint64_t seed);

// The title screen, then the floor loop until the caller leaves with R or Q.
void CasinoFloor(CasinoVisit& visit);
