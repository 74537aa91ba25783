// Kit set-up: the message and settings tables both door programs hand to
// the kit, and the steps that follow it.
#pragma once

#include <string>

#include "door/door_call.h"
#include "kit/door_kit.h"

// The 37 messages from the caller's facts (the name already proper-cased)
// and the kit banner.
DoorMessages BuildDoorMessages(const DoorCall& call, const std::string& kitBanner);
// The 20 settings; setting 20 from the network query's answer.
DoorSettings BuildDoorSettings(int networkQuery);
// The kit's 80-character banner with the terminal-mode label at column 66
// and the multitasker label at column 74.
std::string KitBanner(const std::string& graphicsMode, int multitasker);
// The 79-character product banner that begins with `start`.
std::string ProductBanner(const std::string& start);

// Proper-cases the caller's name, builds both tables, sets the kit up, keeps
// the chat closed for the session and puts the product banner in place.
void SetUpDoorKit(DoorKit& kit, DoorCall& call, const std::string& productBannerStart);
