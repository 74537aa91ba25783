#include "sysop/editors.h"

#include <cstdint>
#include <string>

#include "platform/number_text.h"
#include "platform/paths.h"
#include "shared/file_names.h"
#include "shared/game_options.h"

namespace {

// One option of the game-option form: its key, row and label, its field
// (16 or 32 bits) and the range the corrections keep it in.
struct OptionField {
  char key;
  int row;
  const char* label;
  int16_t GameOptions::*small;
  int32_t GameOptions::*large;
  int32_t low;
  int32_t high;
};

const OptionField kOptions[] = {
    {'1', 4, " Smallest Winning Pair     2-13      ", &GameOptions::minWinningPair, nullptr, 2, 13},
    {'2', 5, " Pay for 2 pair            2-3       ", &GameOptions::payTwoPair, nullptr, 2, 3},
    {'3', 6, " Pay for 3 of kind         3-6       ", &GameOptions::payThreeOfKind, nullptr, 3, 6},
    // The label gives 4 as the lowest straight payout, and so does the correction.
    {'4', 7, " Pay for Straight          4-9       ", &GameOptions::payStraight, nullptr, 4, 9},
    {'5', 8, " Pay for Fullhouse        10-25      ", &GameOptions::payFullHouse, nullptr, 10, 25},
    {'6', 9, " Pay for Flush            15-50      ", &GameOptions::payFlush, nullptr, 15, 50},
    {'7', 10, " Pay for Four of Kind     35-99      ", &GameOptions::payFourOfKind, nullptr, 35,
     99},
    {'8', 11, " Pay for Straight Flush  100-250     ", &GameOptions::payStraightFlush, nullptr, 100,
     250},
    {'9', 12, " Pay for Royal Flush     200-999     ", &GameOptions::payRoyalFlush, nullptr, 200,
     999},
    {'A', 13, " Winnings Base Limit     0-100000    ", nullptr, &GameOptions::baseWinLimit, 0,
     100000},
    {'B', 14, " Poker Base Bet           0-1000     ", nullptr, &GameOptions::baseBetLimit, 0,
     1000},
    {'C', 15, " Daily Time Limit          0-30      ", &GameOptions::dailyMinutes, nullptr, 0, 30},
};

int32_t OptionValue(const GameOptions& options, const OptionField& field) {
  return field.small != nullptr ? options.*field.small : options.*field.large;
}

// Stores the value rounded into the option's field; a value beyond what the
// field holds is brought to the field's nearest end, never wrapped.
void StoreOption(GameOptions& options, const OptionField& field, double value) {
  if (field.small != nullptr) {
    options.*field.small = RoundToInt16(value);
  } else {
    options.*field.large = RoundToInt32(value);
  }
}

const OptionField* FindOption(const std::string& key) {
  for (const OptionField& field : kOptions)
    if (IsKey(key, field.key)) return &field;
  return nullptr;
}

// Reads a new value for one option at its row. The payouts (keys 1 to 9)
// change only for a value above 0; the limits take any value, an empty
// entry giving 0.
void EnterOption(Console& console, GameOptions& options, const OptionField& field) {
  console.Locate(field.row, 42);
  console.WriteLine(std::string(13, ' '));
  console.Locate(field.row, 40);
  double value = TextValue(LineInput(console, "? "));
  bool payout = field.key >= '1' && field.key <= '9';
  if (!payout || value > 0) StoreOption(options, field, value);
}

void DrawOptionForm(Console& console, const GameOptions& options) {
  UtilityHeader(console, " - Game Options");
  for (const OptionField& field : kOptions)
    MenuLine(console, std::string(1, field.key),
             field.label + SignedText(OptionValue(options, field)));
  MenuLine(console, "S", " Save and Exit");
  MenuLine(console, "Q", " Quit no Save");
  console.WriteLine("");
  console.Write("Your Command ;");
}

}  // namespace

// Brings every option into its range.
void CorrectOptions(GameOptions& options) {
  for (const OptionField& field : kOptions) {
    int32_t value = OptionValue(options, field);
    if (value > field.high) StoreOption(options, field, field.high);
    if (value < field.low) StoreOption(options, field, field.low);
  }
}

void ConfigForm(Utility& utility, std::string_view item4) {
  Console& console = utility.console;
  CasinoConfig& config = utility.config;
  console.Locate(4, 1);
  MenuLine(console, "1", " Sysop Name    " + config.sysopName);
  MenuLine(console, "2", " BBS Name      " + config.bbsName);
  MenuLine(console, "3", " Wyrm Path     " + config.hostDir);
  MenuLine(console, "4", item4);
  MenuLine(console, "5", " Cancel");
  console.WriteLine("");
  console.Write("Your Command ;");
  utility.key = WaitKey(console);
  if (utility.key == "1") {
    FieldEntry(console, 4, config.sysopName);
    utility.key = WaitKey(console);
  }
  if (utility.key == "2") FieldEntry(console, 5, config.bbsName);
  if (utility.key == "3") FieldEntry(console, 6, config.hostDir);
}

void ConfigurationEditor(Utility& utility) {
  ReadConfig(utility, JoinPath(utility.workDir, kCasinoConfigFile));
  const char kSubtitle[] = " - Modify Config files ";
  UtilityHeader(utility.console, kSubtitle);
  for (;;) {
    ConfigForm(utility, " Save and Exit");
    if (utility.key == "4" && RefusedForBlanks(utility, utility.config.hostDir)) {
      UtilityHeader(utility.console, kSubtitle);
      continue;
    }
    if (utility.key == "4") {
      // Saved where installation put the casino, even after the host
      // directory has been changed here.
      WriteCasinoConfig(JoinPath(utility.config.casinoDir, kCasinoConfigFile), utility.config);
      return;
    }
    if (utility.key == "5") return;
  }
}

void GameOptionEditor(Utility& utility) {
  Console& console = utility.console;
  RecordFile file(JoinPath(utility.workDir, kGameOptionsFile), game_options_layout::kSize);
  GameOptions options = ReadGameOptions(file);
  for (;;) {
    DrawOptionForm(console, options);
    utility.key = WaitKey(console);
    if (const OptionField* field = FindOption(utility.key)) {
      EnterOption(console, options, *field);
    } else if (IsKey(utility.key, 'S')) {
      WriteGameOptions(file, options);
      return;
    } else if (IsKey(utility.key, 'Q')) {
      return;
    }
    CorrectOptions(options);
  }
}
