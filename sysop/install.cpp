#include "sysop/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "command/command.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "shared/file_names.h"
#include "sysop/editors.h"
#include "sysop/error_trap.h"

namespace {

const char kEntryName[] = "`0Ember `4Wyvern `0Casino ";

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// A package file in `dir` ("" for the working directory) by its real name; a
// program ("vexmoor.exe") may be there as its Linux binary without the suffix.
std::optional<std::string> InDirectory(const std::string& dir, const std::string& name) {
  std::string path = ResolvePath(JoinPath(dir, name));
  if (IsFile(path)) return path;
  const std::string program = WithoutProgramSuffix(name);
  if (program.empty()) return std::nullopt;
  path = ResolvePath(JoinPath(dir, program));
  if (IsFile(path)) return path;
  return std::nullopt;
}

// True when the file is already the one in the destination directory, as
// when installing again from the casino directory.
bool AlreadyInPlace(const std::string& source, const std::string& destination) {
  struct stat from, to;
  const std::string target = ResolvePath(JoinPath(destination, BaseName(source)));
  return stat(source.c_str(), &from) == 0 && stat(target.c_str(), &to) == 0 &&
         from.st_dev == to.st_dev && from.st_ino == to.st_ino;
}

// Where installation takes its files from, in this order: the working
// directory, this program's directory, and the package directory of an
// installed tree beside it ("" stands for the working directory).
std::vector<std::string> PackagePlaces(const Utility& utility) {
  std::vector<std::string> places{""};
  if (!utility.programDir.empty()) {
    if (utility.programDir != WorkingDirectory()) places.push_back(utility.programDir);
    places.push_back(
        (std::filesystem::path(utility.programDir) / EWC_PACKAGE_FROM_BIN).lexically_normal());
  }
  return places;
}

// The places, named for a report.
std::string LookedIn(const Utility& utility) {
  std::string text;
  const std::vector<std::string> places = PackagePlaces(utility);
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    text += places[i].empty() ? "the working directory (" + WorkingDirectory() + ")" : places[i];
  }
  return text;
}

// The path a package file is taken from; nothing when no place has it.
std::optional<std::string> PackageFile(const Utility& utility, const std::string& name) {
  for (const std::string& place : PackagePlaces(utility)) {
    if (std::optional<std::string> path = InDirectory(place, name)) return path;
  }
  return std::nullopt;
}

// One trailing separator is dropped; a lone one stays, as it names the root.
std::string WithoutTrailingSeparator(std::string dir) {
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
}

void MakeDirectory(Console& console, const std::string& dir) {
  if (mkdir(ResolvePath(dir).c_str(), 0755) != 0) ErrorTrap(console, DirectoryCondition(errno));
}

// Ends a last line that has no line end, so that lines appended after it
// stand on lines of their own.
void EndUnfinishedLine(const std::string& path) {
  int fd = open(ResolvePath(path).c_str(), O_RDWR | O_APPEND | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;  // appending creates it
    throw FileError("open", path, errno);
  }
  off_t size = lseek(fd, 0, SEEK_END);
  char last = '\n';
  if (size > 0 && pread(fd, &last, 1, size - 1) != 1) {
    int err = errno;
    close(fd);
    throw FileError("read", path, err);
  }
  if (last != '\n') {
    if (!WriteAll(fd, last == '\r' ? "\n" : "\r\n")) {
      int err = errno;
      close(fd);
      throw FileError("write", path, err);
    }
  }
  close(fd);
}

// A package file and the directory it is copied into.
struct PackageCopy {
  const char* file;
  const std::string& destination;
};

// The programs and data files installation puts into place, in order.
std::vector<PackageCopy> PackageCopies(const CasinoConfig& config) {
  return {
      {"vexmoor.exe", config.casinoDir},    {"readme.txt", config.casinoDir},
      {kEntranceArtFile, config.casinoDir}, {"zendel.com", config.hostDir},
      {kGameOptionsFile, config.casinoDir}, {"pelvan.exe", config.casinoDir},
      {"quillby.exe", config.casinoDir},    {"tarnlip.exe", config.casinoDir},
  };
}

// Copies the files into place; the files that could not be copied, by
// their names in the package.
std::vector<std::string> CopyFiles(Utility& utility, const std::vector<PackageCopy>& copies) {
  std::vector<std::string> failed;
  utility.console.Write("Moving Files..");
  bool first = true;
  for (const PackageCopy& copy : copies) {
    if (!first) utility.console.Write("..");
    first = false;
    utility.console.Flush();
    const std::optional<std::string> source = PackageFile(utility, copy.file);
    if (!source) {
      utility.details.push_back(std::string(copy.file) + " not found in " + LookedIn(utility));
    } else if (HasBlanks(*source)) {
      utility.details.push_back("cannot copy " + *source + ": the path holds blanks");
    } else if (AlreadyInPlace(*source, copy.destination) ||
               RunCommand("copy " + *source + " " + copy.destination + " >nul") == 0) {
      continue;
    } else {
      const std::string shown =
          source->front() == '/' ? *source : JoinPath(WorkingDirectory(), *source);
      utility.details.push_back("could not copy " + shown + " to " + copy.destination);
    }
    failed.push_back(std::string(copy.file) + " to " + copy.destination);
  }
  return failed;
}

void Install(Utility& utility) {
  Console& console = utility.console;
  CasinoConfig& config = utility.config;
  config.hostDir = WithoutTrailingSeparator(config.hostDir);
  config.casinoDir = JoinPath(config.hostDir, "ewcasino");
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("Creating " + config.casinoDir);
  MakeDirectory(console, config.casinoDir);

  console.WriteLine("Appending 3rdParty.dat");
  std::string hostList = JoinPath(config.hostDir, kAddOnListFile);
  EndUnfinishedLine(hostList);
  AppendTextLines(hostList, {kAddOnListCall, kEntryName});

  console.WriteLine("Creating Config.dat");
  WriteCasinoConfig(JoinPath(config.casinoDir, kCasinoConfigFile), config);

  console.WriteLine("Creating Ewcasino.bat");
  WriteTextLines(JoinPath(config.hostDir, kBatchFile),
                 {"@echo off", "copy %1 " + config.casinoDir + " >nul",
                  "copy player.dat " + config.casinoDir + " >nul", "cd " + config.casinoDir,
                  "tarnlip %1", "cd " + config.hostDir, "zendel <nul"});

  const std::vector<PackageCopy> copies = PackageCopies(config);
  const std::vector<std::string> failed = CopyFiles(utility, copies);
  if (chdir(ResolvePath(config.casinoDir).c_str()) != 0) EndWithError(console, ConditionOf(errno));
  console.WriteLine("");
  if (!failed.empty()) {
    // The casino cannot run without every file: no claim of success.
    for (const std::string& copy : failed) console.WriteLine("Could not copy " + copy);
    console.WriteLine("");
    console.WriteLine("Installation NOT complete: " + IntText(static_cast<int>(failed.size())) +
                      " of " + IntText(static_cast<int>(copies.size())) +
                      " files were not copied.");
    throw UtilityEnd{1};
  }
  console.WriteLine("");
  console.WriteLine("Installation Complete!");
  throw UtilityEnd{0};
}

}  // namespace

void Installation(Utility& utility) {
  const std::optional<std::string> config = PackageFile(utility, kCasinoConfigFile);
  if (!config) {
    utility.details.push_back("config.dat not found in " + LookedIn(utility));
    TrapReadFailure(utility.console, ENOENT);
  }
  ReadConfig(utility, *config);
  const char kSubtitle[] = " - Installation Utility V2.0";
  UtilityHeader(utility.console, kSubtitle);
  for (;;) {
    ConfigForm(utility, " Install Now");
    if (utility.key == "4") {
      if (!RefusedForBlanks(utility, WithoutTrailingSeparator(utility.config.hostDir))) {
        Install(utility);  // ends the utility
      }
      UtilityHeader(utility.console, kSubtitle);
      continue;
    }
    if (utility.key == "5") return;
  }
}

void Removal(Utility& utility) {
  Console& console = utility.console;
  UtilityHeader(console, " - Un-Installing");
  for (;;) {
    console.Locate(4, 1);
    MenuLine(console, "U", "n-Install");
    MenuLine(console, "A", "bort");
    console.WriteLine("");
    console.WriteLine("Your Command ;");
    utility.key = WaitKey(console);
    if (IsKey(utility.key, 'U')) break;
    if (IsKey(utility.key, 'A')) return;
  }
  console.WriteLine("");
  console.WriteLine("This will remove the casino from your Wyrm Game.");
  console.Write("Are you sure Y/N ? ;");
  utility.key = WaitKey(console);
  if (!IsKey(utility.key, 'Y')) return;

  ReadConfig(utility, kCasinoConfigFile);
  // The host directory stays the working directory for the rest of the run.
  if (chdir(ResolvePath(utility.config.hostDir).c_str()) != 0)
    EndWithError(console, ConditionOf(errno));
  // The package beside the program stands in only for the directory the
  // utility was started in; from the host directory an installation finds
  // what that directory holds, which is normally no config.dat.
  utility.programDir.clear();

  std::vector<std::string> lines;
  try {
    lines = ReadTextLines(kAddOnListFile);
  } catch (const FileError& error) {
    TrapReadFailure(console, error.errnum());
  }
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line != kAddOnListCall && line != kEntryName) kept.push_back(line);
  WriteTextLines("uinstll.dat", kept);
  RunCommand("copy uinstll.dat 3rdparty.dat > nul");
}
