#include "platform/program_info.h"

#include <unistd.h>

#include "platform/write_all.h"

bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage) {
  if (argc < 2) return false;
  const std::string_view option = argv[1];
  if (option == "--help") {
    WriteAll(STDOUT_FILENO, usage);
    WriteAll(STDOUT_FILENO,
             "\n  --help     show this help and exit\n"
             "  --version  show the version and exit\n");
  } else if (option == "--version") {
    WriteAll(STDOUT_FILENO, name);
    WriteAll(STDOUT_FILENO, " (Ember Wyvern Casino) " EWC_VERSION "\n");
  } else {
    return false;
  }
  return true;
}
