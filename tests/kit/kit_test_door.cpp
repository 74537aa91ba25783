// A small door for the kit's end-to-end tests and figures: the real intake
// and set-up, then a menu of the kit's operations chosen by one key each.
#include <string>

#include "door/door_program.h"

namespace {

void PrintScreen(DoorKit& kit) {
  kit.DoorClearScreen();
  for (int i = 1; i <= 20; ++i) {
    kit.DoorColor(i % 2 == 0 ? PcColour::kWhite : PcColour::kGreen,
                  i % 3 == 0 ? PcColour::kBlue : PcColour::kBlack);
    kit.DoorPrintLine("Line " + std::to_string(i) + " of the screen, in its own colours.");
  }
}

void Menu(DoorKit& kit, DoorCall& call) {
  kit.DoorClearScreen();
  kit.DoorPrintLine("Hello " + call.callerName);
  for (;;) {
    std::string key = kit.DoorPromptKey("Command? ", "LSWRDFMQ");
    kit.DoorPrintLine(key);
    if (key == "L") {
      std::string text;
      text = kit.DoorInputLine("Text: ", {10, PcColour::kWhite, PcColour::kBlue});
      kit.DoorPrintLine("[" + text + "]");
    } else if (key == "S") {
      PrintScreen(kit);
    } else if (key == "W") {
      kit.DoorWait(Ticks(18));
    } else if (key == "R") {
      kit.DoorRunCommand("head -c 3");
      kit.DoorPrintLine("");
    } else if (key == "D") {
      // Another door as the child, the way the launcher runs the casino.
      kit.DoorRunCommand("kit_test_door " + call.dropFilePath);
      kit.DoorPrintLine("Back");
    } else if (key == "F") {
      kit.DoorShowFile("show.txt");
    } else if (key == "M") {
      kit.DoorPrintLine("Minutes" + std::to_string(kit.DoorMinutesLeft().count()));
    } else {
      kit.DoorExit();
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  return RunDoorProgram(argc, argv, " Kit Test Door  V0.1", Menu);
}
