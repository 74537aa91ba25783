#include "sysop/utility.h"

#include <cerrno>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "sysop/error_trap.h"

namespace {

// The directory a relative path is taken in, for a report.
std::string DirectoryOf(const std::string& path) {
  size_t cut = path.find_last_of("/\\");
  // A file directly under the root keeps its slash: "/config.dat" gives "/", while "a/config.dat"
  // gives "a".
  if (cut != std::string::npos) return cut == 0 ? "/" : path.substr(0, cut);
  return WorkingDirectory();
}

}  // namespace

void ReadConfig(Utility& utility, const std::string& path) {
  try {
    utility.config = ReadCasinoConfig(path);
  } catch (const FileError& error) {
    if (error.errnum() == ENOENT)
      throw Failure{FileCondition::Other,
                    BaseName(path) + " not found in " + DirectoryOf(path) +
                        ": start quillby in the casino directory, or install the casino first"};
    throw Failure{ConditionOf(error.errnum()), FailureLine(error)};
  }
}

bool HasBlanks(const std::string& path) {
  return path.find_first_of(" \t") != std::string::npos;
}

// True means the refusal was shown and a key awaited; an empty path passes silently.
bool RefusedForBlanks(Utility& utility, const std::string& hostDir) {
  if (!HasBlanks(hostDir)) return false;
  Console& console = utility.console;
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("The Wyrm Path may not contain blanks (the batch file cannot quote them).");
  console.Write("Press a key to go back to the form.");
  WaitKey(console);
  return true;
}
