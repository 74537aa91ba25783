#include "sysop/utility.h"

#include <cerrno>

#include "shared/file_error.h"
#include "sysop/error_trap.h"

void ReadConfig(Utility& utility, const std::string& path) {
  errno = 0;
  try {
    utility.config = ReadCasinoConfig(path);
  } catch (const FileError&) {
    TrapReadFailure(utility.console, errno);
  }
}
