// The configuration editor and the game-option editor, and the form of the
// three config.dat texts that installation shares.
#pragma once

#include <string_view>

#include "shared/game_options.h"
#include "sysop/utility.h"

// Draws the form of the three texts from row 4 with `item4` as its fourth
// entry and waits for a command key in utility.key. Keys 1 to 3 edit their
// text; after the sysop name the next key is taken as the command.
void ConfigForm(Utility& utility, std::string_view item4);

// Brings every option into the editor's range.
void CorrectOptions(GameOptions& options);

void ConfigurationEditor(Utility& utility);
void GameOptionEditor(Utility& utility);
