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
#include "platform/file_modes.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "shared/file_names.h"
#include "sysop/editors.h"
#include "sysop/error_trap.h"

const char kEntryName[] = "`0Ember `4Wyvern `0Casino ";

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

namespace {

// 0 when `path` is a directory this process may enter, else the system's
// reason (as changing into it would give).
int EnterableDirectoryError(const std::string& path) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0) return errno;
  if (!S_ISDIR(st.st_mode)) return ENOTDIR;
  if (access(path.c_str(), X_OK) != 0) return errno;
  return 0;
}

// True when both paths name one directory.
bool SameDirectory(const std::string& a, const std::string& b) {
  struct stat sa, sb;
  return stat(ResolvePath(a.empty() ? "." : a).c_str(), &sa) == 0 &&
         stat(ResolvePath(b.empty() ? "." : b).c_str(), &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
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

// The path a package file is taken from: the first place that has it and is
// not the folder it goes to (a copy onto itself would renew nothing).
std::optional<std::string> PackageFile(const std::vector<std::string>& places,
                                       const std::string& name, const std::string& target) {
  for (const std::string& place : places) {
    if (!target.empty() && SameDirectory(place, target)) continue;
    if (std::optional<std::string> path = InDirectory(place, name)) return path;
  }
  return std::nullopt;
}

// One trailing separator is dropped; a lone one stays, as it names the root.
std::string WithoutTrailingSeparator(std::string dir) {
  if (dir.size() > 1 && (dir.back() == '\\' || dir.back() == '/')) dir.pop_back();
  return dir;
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

// A new empty file at `path` with `mode` (less what the umask takes away);
// one left behind by an installation that was stopped is replaced. Returns
// its descriptor.
int CreateNew(const std::string& path, mode_t mode) {
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0 && errno == EEXIST && unlink(path.c_str()) == 0)
    fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
  if (fd < 0) throw FileError("create", path, errno);
  return fd;
}

// The temporary name a file is put together under, in its own folder, so
// that the rename into place is one step of the file system.
std::string TemporaryFor(const std::string& target) {
  const size_t cut = target.rfind('/');
  const std::string dir = cut == std::string::npos ? "" : target.substr(0, cut);
  return JoinPath(dir, "." + BaseName(target) + ".quillby-new");
}

// Copies `source` to the temporary name of `target`. The temporary's path;
// the system's error number in `err` when the copy failed (nothing is left).
std::optional<std::string> CopyToTemporary(const std::string& source, const std::string& target,
                                           mode_t mode, int& err) {
  const std::string temp = TemporaryFor(target);
  const int in = open(source.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) {
    err = errno;
    return std::nullopt;
  }
  int out = -1;
  try {
    out = CreateNew(temp, mode);
  } catch (const FileError& error) {
    err = error.errnum();
    close(in);
    return std::nullopt;
  }
  char buffer[65536];
  err = 0;
  for (;;) {
    const ssize_t n = read(in, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      err = errno;
      break;
    }
    if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)))) {
      err = errno;
      break;
    }
  }
  if (close(out) != 0 && err == 0) err = errno;
  close(in);
  if (err != 0) {
    unlink(temp.c_str());
    return std::nullopt;
  }
  return temp;
}

void RenameIntoPlace(const std::string& temp, const std::string& target) {
  if (rename(temp.c_str(), target.c_str()) != 0) {
    const int err = errno;
    unlink(temp.c_str());
    throw FileError("rename " + temp + " to", target, err);
  }
}

}  // namespace

void ReplaceFile(const std::string& path, mode_t mode,
                 const std::function<void(const std::string&)>& write) {
  const std::string target = ResolvePath(path);
  const std::string temp = TemporaryFor(target);
  close(CreateNew(temp, mode));
  try {
    write(temp);
  } catch (const FileError&) {
    unlink(temp.c_str());
    throw;
  }
  RenameIntoPlace(temp, target);
}

int CasinoListEntries(const std::vector<std::string>& lines) {
  int entries = 0;
  for (size_t i = 0; i + 1 < lines.size(); ++i)
    if (lines[i] == kAddOnListCall && lines[i + 1] == kEntryName) ++entries;
  return entries;
}

namespace {

// The host list gets the casino's entry unless it has it.
void AddListEntry(const std::string& hostDir, const InstallOutput& output) {
  const std::string list = ResolvePath(JoinPath(hostDir, kAddOnListFile));
  if (IsFile(list) && CasinoListEntries(ReadTextLines(list)) > 0) {
    output.step("3rdParty.dat lists the casino already.");
    return;
  }
  output.step("Appending 3rdParty.dat");
  if (access(list.c_str(), F_OK) != 0) close(CreateNew(list, kDataFileMode));
  EndUnfinishedLine(list);
  AppendTextLines(list, {kAddOnListCall, kEntryName});
}

enum class FileKind { kProgram, kText, kOptions };

const char kReadmeFile[] = "readme.txt";  // left as it is by an upgrade

// A package file, the folder it goes to and what it is.
struct PackageCopy {
  const char* file;
  std::string folder;
  FileKind kind;
};

// The files installation puts into place, in order.
std::vector<PackageCopy> PackageCopies(const CasinoConfig& config) {
  const std::string& casino = config.casinoDir;
  return {
      {"vexmoor.exe", casino, FileKind::kProgram},
      {kReadmeFile, casino, FileKind::kText},
      {kEntranceArtFile, casino, FileKind::kText},
      {"zendel.com", config.hostDir, FileKind::kProgram},
      {kGameOptionsFile, casino, FileKind::kOptions},
      {"pelvan.exe", casino, FileKind::kProgram},
      {"quillby.exe", casino, FileKind::kProgram},
      {"tarnlip.exe", casino, FileKind::kProgram},
  };
}

// Refuses a host directory that is not the Wyrmhold directory; what the
// system knows of it.
struct stat CheckHostDirectory(const std::string& hostDir) {
  struct stat st;
  if (stat(ResolvePath(hostDir).c_str(), &st) != 0)
    throw Failure{FileCondition::Other, FailureLine(hostDir, errno)};
  if (!S_ISDIR(st.st_mode)) throw Failure{FileCondition::Other, FailureLine(hostDir, ENOTDIR)};
  if (!IsFile(ResolvePath(JoinPath(hostDir, kHostPlayerFile))))
    throw Failure{std::nullopt, NotTheHostDirectory(hostDir)};
  return st;
}

// Run as root (a package's scripts), the files made belong to the host
// game's owner, as the BBS's doors must write beside them.
void GiveToHostOwner(const struct stat& host, const std::vector<std::string>& paths) {
  if (geteuid() != 0) return;
  for (const std::string& path : paths) {
    if (lchown(path.c_str(), host.st_uid, host.st_gid) != 0)
      throw Failure{FileCondition::Other, FailureLine("cannot give " + path +
                                                          " to the owner of "
                                                          "the host directory",
                                                      errno)};
  }
}

// Makes the casino directory; true when it was not there before.
bool MakeCasinoDirectory(const std::string& casinoDir, const InstallOutput& output) {
  const std::string path = ResolvePath(casinoDir);
  if (mkdir(path.c_str(), kDirectoryMode) == 0) return true;
  struct stat st;
  if (errno == EEXIST && stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) {
    output.step("Directory already exists.");
    return false;
  }
  throw Failure{FileCondition::Other, FailureLine("cannot create " + casinoDir, errno)};
}

}  // namespace

std::vector<std::string> PackagePlaces(const std::string& workDir, const std::string& programDir) {
  std::vector<std::string> places{workDir};
  if (!programDir.empty()) {
    if (programDir != (workDir.empty() ? WorkingDirectory() : workDir))
      places.push_back(programDir);
    places.push_back((std::filesystem::path(programDir) / EWC_PACKAGE_FROM_BIN).lexically_normal());
  }
  return places;
}

std::string LookedIn(const std::vector<std::string>& places) {
  std::string text;
  for (size_t i = 0; i < places.size(); ++i) {
    if (i > 0) text += i + 1 == places.size() ? " and " : ", ";
    if (i == 0) {
      text +=
          "the working directory (" + (places[0].empty() ? WorkingDirectory() : places[0]) + ")";
    } else {
      text += places[i];
    }
  }
  return text;
}

std::string CasinoDirOf(const std::string& hostDir) {
  return JoinPath(WithoutTrailingSeparator(hostDir), kCasinoDirName);
}

bool CasinoInstalled(const std::string& hostDir) {
  return IsFile(ResolvePath(JoinPath(CasinoDirOf(hostDir), kCasinoConfigFile)));
}

std::string NotTheHostDirectory(const std::string& hostDir) {
  return hostDir + " holds no " + kHostPlayerFile + ": is it the Wyrmhold directory?";
}

std::string NoInstalledCasino(const std::string& hostDir) {
  return hostDir + " holds no installed casino (" + kCasinoDirName + "/" + kCasinoConfigFile +
         "): install it with quillby install " + hostDir;
}

std::vector<std::string> BatchFileLines(const CasinoConfig& config) {
  return {"@echo off",
          "copy %1 " + config.casinoDir + " >nul",
          "copy " + std::string(kHostPlayerFile) + " " + config.casinoDir + " >nul",
          "cd " + config.casinoDir,
          "tarnlip %1",
          "cd " + config.hostDir,
          "zendel <nul"};
}

namespace {

// The copies this installation makes: an upgrade leaves the options and the
// readme, and options the sysop has are kept.
std::vector<PackageCopy> PlannedCopies(const InstallRequest& request, const InstallOutput& output) {
  std::vector<PackageCopy> copies;
  for (const PackageCopy& copy : PackageCopies(request.config)) {
    const bool readme = std::string(copy.file) == kReadmeFile;
    if (request.upgrade && (copy.kind == FileKind::kOptions || readme)) continue;
    if (copy.kind == FileKind::kOptions &&
        IsFile(ResolvePath(JoinPath(request.config.casinoDir, copy.file)))) {
      output.step(std::string("Keeping your game options (") + kGameOptionsFile + ").");
      continue;
    }
    copies.push_back(copy);
  }
  return copies;
}

// A copy under its temporary name: the temporary and the target it is for,
// or nothing with the failure line in `detail`.
std::optional<std::pair<std::string, std::string>> CopyOne(const PackageCopy& copy,
                                                           const std::vector<std::string>& places,
                                                           std::string& detail) {
  const std::optional<std::string> source = PackageFile(places, copy.file, copy.folder);
  if (!source) {
    detail = std::string(copy.file) + " not found in " + LookedIn(places) +
             ": run quillby where the installation package is";
    return std::nullopt;
  }
  const std::string target = ResolvePath(JoinPath(copy.folder, BaseName(*source)));
  const std::string shown =
      "could not copy " +
      (source->front() == '/' ? *source : JoinPath(WorkingDirectory(), *source)) + " to " +
      copy.folder;
  struct stat st;
  if (lstat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    detail = shown + ": " + target + " is not a file: move it out of the way";
    return std::nullopt;
  }
  int err = 0;
  const mode_t mode = copy.kind == FileKind::kProgram ? kProgramFileMode : kOwnerWritableFileMode;
  if (std::optional<std::string> temp = CopyToTemporary(*source, target, mode, err))
    return std::make_pair(*temp, target);
  detail = FailureLine(shown, err);
  return std::nullopt;
}

// The host list's entry, config.dat and the batch file; the paths made.
std::vector<std::string> WriteHostFiles(const CasinoConfig& config, const InstallOutput& output) {
  std::vector<std::string> made;
  const std::string list = ResolvePath(JoinPath(config.hostDir, kAddOnListFile));
  if (access(list.c_str(), F_OK) != 0) made.push_back(list);
  AddListEntry(config.hostDir, output);
  output.step("Creating Config.dat");
  const std::string configDat = JoinPath(config.casinoDir, kCasinoConfigFile);
  ReplaceFile(configDat, kOwnerWritableFileMode,
              [&config](const std::string& path) { WriteCasinoConfig(path, config); });
  output.step("Creating Ewcasino.bat");
  const std::string batch = JoinPath(config.hostDir, kBatchFile);
  ReplaceFile(batch, kOwnerWritableFileMode,
              [&config](const std::string& path) { WriteTextLines(path, BatchFileLines(config)); });
  made.push_back(ResolvePath(configDat));
  made.push_back(ResolvePath(batch));
  return made;
}

}  // namespace

InstallResult InstallCasino(InstallRequest& request, const InstallOutput& output) {
  CasinoConfig& config = request.config;
  config.hostDir = WithoutTrailingSeparator(config.hostDir);
  config.casinoDir = CasinoDirOf(config.hostDir);
  const struct stat host = CheckHostDirectory(config.hostDir);
  if (request.upgrade && !CasinoInstalled(config.hostDir))
    throw Failure{std::nullopt, NoInstalledCasino(config.hostDir)};
  bool madeCasinoDir = false;
  if (!request.upgrade) {
    output.step("Creating " + config.casinoDir);
    madeCasinoDir = MakeCasinoDirectory(config.casinoDir, output);
  }

  // Every copy under its temporary name first; nothing is in place until all are made.
  const std::vector<PackageCopy> copies = PlannedCopies(request, output);
  InstallResult result;
  result.copies = copies.size();
  std::vector<std::pair<std::string, std::string>> made;  // temporary, target
  output.copiesBegin();
  for (size_t i = 0; i < copies.size(); ++i) {
    std::string detail;
    if (auto temp = CopyOne(copies[i], request.packagePlaces, detail)) {
      made.push_back(*temp);
    } else {
      result.failed.push_back(std::string(copies[i].file) + " to " + copies[i].folder);
      result.details.push_back(detail);
    }
    output.copied(copies[i].file, copies[i].folder, i + 1 == copies.size());
  }
  if (!result.failed.empty()) {
    for (const auto& [temp, target] : made) unlink(temp.c_str());
    if (madeCasinoDir) rmdir(ResolvePath(config.casinoDir).c_str());
    return result;
  }

  std::vector<std::string> placed;
  if (madeCasinoDir) placed.push_back(ResolvePath(config.casinoDir));
  for (const auto& [temp, target] : made) {
    RenameIntoPlace(temp, target);
    placed.push_back(target);
  }
  if (!request.upgrade) {
    const std::vector<std::string> written = WriteHostFiles(config, output);
    placed.insert(placed.end(), written.begin(), written.end());
  }
  GiveToHostOwner(host, placed);
  return result;
}

std::string RemovedListEntryText() {
  return std::string("Removed the casino from ") + kAddOnListFile + ".";
}

bool RemoveListEntry(const std::string& hostDir) {
  const std::string list = JoinPath(hostDir, kAddOnListFile);
  const std::vector<std::string> lines = ReadTextLines(list);
  std::vector<std::string> kept;
  for (const std::string& line : lines)
    if (line != kAddOnListCall && line != kEntryName) kept.push_back(line);
  if (kept.size() == lines.size()) return false;
  WriteTextLines(JoinPath(hostDir, kRemovedListFile), kept);
  WriteTextLines(list, kept);
  return true;
}

namespace {

void Install(Utility& utility) {
  Console& console = utility.console;
  console.WriteLine("");
  console.WriteLine("");
  InstallRequest request{utility.config, false, PackagePlaces(utility.workDir, utility.programDir)};
  InstallOutput output{[&console](const std::string& line) {
                         if (!console.AtLineStart()) console.WriteLine("");
                         console.WriteLine(line);
                       },
                       [&console] {
                         console.Write("Moving Files..");
                         console.Flush();
                       },
                       [&console](const std::string&, const std::string&, bool last) {
                         if (!last) console.Write("..");
                         console.Flush();
                       }};
  const InstallResult result = InstallCasino(request, output);
  utility.config = request.config;
  if (!console.AtLineStart()) console.WriteLine("");
  if (!result.failed.empty()) {
    // The casino cannot run without every file: no claim of success.
    for (const std::string& copy : result.failed) console.WriteLine("Could not copy " + copy);
    for (const std::string& detail : result.details) {
      console.WriteLine(detail);
      utility.details.push_back(detail);
    }
    console.WriteLine("");
    console.WriteLine(
        "Installation NOT complete: " + IntText(static_cast<int>(result.failed.size())) + " of " +
        IntText(static_cast<int>(result.copies)) + " files were not copied.");
    console.WriteLine("Nothing was changed in " + request.config.hostDir + ".");
    throw UtilityEnd{1};
  }
  console.WriteLine("");
  console.WriteLine("Installation Complete!");
  throw UtilityEnd{0};
}

}  // namespace

// Installing again starts from what the sysop has set up: the names of the
// casino installed in the form's Wyrm Path, unless typed in this form.
void StartFromInstalled(Utility& utility, const CasinoConfig& typedOver) {
  CasinoConfig& config = utility.config;
  if (config.sysopName != typedOver.sysopName || config.bbsName != typedOver.bbsName) return;
  if (HasBlanks(config.hostDir) || !CasinoInstalled(config.hostDir)) return;
  const std::string hostDir = config.hostDir;
  ReadConfig(utility, ResolvePath(JoinPath(CasinoDirOf(hostDir), kCasinoConfigFile)));
  config.hostDir = hostDir;
}

void Installation(Utility& utility) {
  const std::vector<std::string> places = PackagePlaces(utility.workDir, utility.programDir);
  const std::optional<std::string> config = PackageFile(places, kCasinoConfigFile, "");
  if (!config)
    throw Failure{FileCondition::Other, std::string(kCasinoConfigFile) + " not found in " +
                                            LookedIn(places) +
                                            ": run quillby where the installation package is"};
  ReadConfig(utility, *config);
  StartFromInstalled(utility, utility.config);
  const char kSubtitle[] = " - Installation Utility V2.0";
  UtilityHeader(utility.console, kSubtitle);
  for (;;) {
    const CasinoConfig before = utility.config;
    ConfigForm(utility, " Install Now");
    if (utility.key == "3") StartFromInstalled(utility, before);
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
  // Known before the question: from the wrong folder there is nothing to ask.
  ReadConfig(utility, JoinPath(utility.workDir, kCasinoConfigFile));
  console.WriteLine("");
  console.WriteLine("This will remove the casino from your Wyrm Game.");
  console.Write("Are you sure Y/N ? ;");
  utility.key = WaitKey(console);
  if (!IsKey(utility.key, 'Y')) return;

  // The utility works in the host directory for the rest of the run. The
  // package beside the program stands in only for the directory it was
  // started in; from the host directory an installation finds what that
  // directory holds, which is normally no config.dat.
  const std::string& hostDir = utility.config.hostDir;
  const std::string hostPath =
      ResolvePath(hostDir.starts_with('/') ? hostDir : JoinPath(utility.workDir, hostDir));
  if (const int err = EnterableDirectoryError(hostPath); err != 0)
    throw Failure{FileCondition::Other, FailureLine(hostDir, err)};
  utility.workDir = hostPath;
  utility.programDir.clear();
  bool removed = false;
  try {
    removed = RemoveListEntry(utility.workDir);
  } catch (const FileError& error) {
    throw Failure{FileCondition::Other, FailureLine(error)};
  }
  console.WriteLine("");
  console.WriteLine(removed ? RemovedListEntryText()
                            : std::string(kAddOnListFile) +
                                  " does not list the casino: nothing was changed.");
  console.Write("Press a key to go back to the menu.");
  WaitKey(console);
}
