#include "sysop/utility.h"

#include "platform/file_error.h"
#include "sysop/error_trap.h"

void ReadConfig(Utility& utility, const std::string& path) {
  try {
    utility.config = ReadCasinoConfig(path);
  } catch (const FileError& error) {
    TrapReadFailure(utility.console, error.errnum());
  }
}
