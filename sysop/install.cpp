#include "sysop/install.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/command.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "sysop/editors.h"
#include "sysop/error_trap.h"

namespace {

const char kEntryCall[] = "call ewcasino.bat info.*";
const char kEntryName[] = "`0Ember `4Wyvern `0Casino ";

bool Exists(const std::string& path) {
  struct stat st;
  return stat(ResolvePath(path).c_str(), &st) == 0;
}

// A package file in the working directory; a program ("vexmoor.exe") may be
// there as its Linux binary without the suffix.
bool InWorkingDirectory(const std::string& name) {
  if (Exists(name)) return true;
  const std::string program = WithoutProgramSuffix(name);
  return !program.empty() && Exists(program);
}

// Where a package file is taken from: the working directory, else the
// directory of this program, so the sysop can start it from anywhere.
std::string PackageFile(const Utility& utility, const std::string& name) {
  if (InWorkingDirectory(name) || utility.programDir.empty()) return name;
  return JoinPath(utility.programDir, name);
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

void CopyFiles(Utility& utility) {
  const CasinoConfig& config = utility.config;
  struct Copy {
    const char* file;
    const std::string& destination;
  };
  const Copy copies[] = {
      {"vexmoor.exe", config.casinoDir},  {"readme.txt", config.casinoDir},
      {"embrcas.ans", config.casinoDir},  {"zendel.com", config.hostDir},
      {"ewcasino.cfg", config.casinoDir}, {"pelvan.exe", config.casinoDir},
      {"quillby.exe", config.casinoDir},  {"tarnlip.exe", config.casinoDir},
  };
  utility.console.Write("Moving Files..");
  bool first = true;
  for (const Copy& copy : copies) {
    if (!first) utility.console.Write("..");
    first = false;
    utility.console.Flush();
    // A copy that fails is not noticed.
    RunCommand("copy " + PackageFile(utility, copy.file) + " " + copy.destination + " >nul");
  }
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
  std::string hostList = JoinPath(config.hostDir, "3rdparty.dat");
  EndUnfinishedLine(hostList);
  AppendTextLines(hostList, {kEntryCall, kEntryName});

  console.WriteLine("Creating Config.dat");
  WriteCasinoConfig(JoinPath(config.casinoDir, "config.dat"), config);

  console.WriteLine("Creating Ewcasino.bat");
  WriteTextLines(JoinPath(config.hostDir, "ewcasino.bat"),
                 {"@echo off", "copy %1 " + config.casinoDir + " >nul",
                  "copy player.dat " + config.casinoDir + " >nul", "cd " + config.casinoDir,
                  "tarnlip %1", "cd " + config.hostDir, "zendel <nul"});

  CopyFiles(utility);
  if (chdir(ResolvePath(config.casinoDir).c_str()) != 0) EndWithError(console, ConditionOf(errno));
  console.WriteLine("");
  console.WriteLine("");
  console.WriteLine("Installation Complete!");
  throw UtilityEnd{0};
}

}  // namespace

void Installation(Utility& utility) {
  ReadConfig(utility, PackageFile(utility, "config.dat"));
  UtilityHeader(utility.console, " - Installation Utility V2.0");
  for (;;) {
    ConfigForm(utility, " Install Now");
    if (utility.key == "4") Install(utility);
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

  ReadConfig(utility, "config.dat");
  // The host directory stays the working directory for the rest of the run.
  if (chdir(ResolvePath(utility.config.hostDir).c_str()) != 0)
    EndWithError(console, ConditionOf(errno));
  // The package beside the program stands in only for the directory the
  // utility was started in; from the host directory an installation finds
  // what that directory holds, which is normally no config.dat.
  utility.programDir.clear();

  std::vector<std::string> lines;
  try {
    lines = ReadTextLines("3rdparty.dat");
  } catch (const FileError& error) {
    TrapReadFailure(console, error.errnum());
  }
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line != kEntryCall && line != kEntryName) kept.push_back(line);
  WriteTextLines("uinstll.dat", kept);
  RunCommand("copy uinstll.dat 3rdparty.dat > nul");
}
