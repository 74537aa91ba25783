#include "door/door_program.h"

#include <exception>
#include <iostream>
#include <memory>

#include "door/door_setup.h"
#include "door/drop_file.h"
#include "platform/paths.h"

int RunDoorProgram(int argc, char** argv, const std::string& productBanner,
                   const std::function<void(DoorKit&, DoorCall&)>& body) {
  std::string program = argc > 0 ? BaseName(argv[0]) : "door";
  DoorCall call;
  try {
    if (!TakeDropFile(CommandLineText(argc, argv), call)) {
      std::cerr << "\n" << IntakeFailureMessage(call) << std::endl;
      return 1;
    }
  } catch (const std::exception& error) {
    std::cerr << program << ": " << error.what() << std::endl;
    return 1;
  }

  auto kit = std::make_unique<DoorKit>(SystemClock());
  try {
    SetUpDoorKit(*kit, call, productBanner);
    body(*kit, call);
    kit->DoorExit();
  } catch (const DoorSessionEnd& end) {
    return end.exitCode();
  } catch (const std::exception& error) {
    kit.reset();  // the terminal is put back before the report
    std::cerr << program << ": " << error.what() << std::endl;
    return 1;
  } catch (...) {
    kit.reset();
    std::cerr << program << ": unexpected error" << std::endl;
    return 1;
  }
}
