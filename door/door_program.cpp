/*
 * Runs a door from command line to exit status, turning every outcome into a return value. Intake
 * has its own try block because no kit exists yet; after that, the body and the exit share one
 * block whose handlers choose the status.
 */
#include "door/door_program.h"

#include <cstdio>
#include <exception>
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
      std::fprintf(stderr, "\n%s\n", IntakeFailureMessage(call).c_str());
      return 1;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    return 1;
  }

  // Declared outside the try block so that the error handlers can destroy it before they print.
  auto kit = std::make_unique<DoorKit>(SystemClock());
  try {
    SetUpDoorKit(*kit, call, productBanner);
    body(*kit, call);
    kit->DoorExit();
  } catch (const DoorSessionEnd& end) {
    return end.exitCode();
  } catch (const std::exception& error) {
    kit.reset();  // the terminal is put back before the report
    std::fprintf(stderr, "%s: %s\n", program.c_str(), error.what());
    return 1;
  } catch (...) {
    kit.reset();
    std::fprintf(stderr, "%s: unexpected error\n", program.c_str());
    return 1;
  }
}
