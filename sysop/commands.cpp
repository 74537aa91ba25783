#include "sysop/commands.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/file_names.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "sysop/casino_state.h"
#include "sysop/check.h"
#include "sysop/command_line.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/reports.h"
#include "sysop/utility.h"

namespace {

InstallOutput CommandOutput() {
  return {Say, [] {},
          [](const std::string& file, const std::string& folder, bool) {
            Say("Copying " + file + " to " + folder);
          }};
}

// The end of an installation or upgrade: its copies that failed, or success.
int InstallEnd(const InstallResult& result, const std::string& hostDir, const std::string& done) {
  if (result.failed.empty()) {
    Say(done);
    return 0;
  }
  for (const std::string& copy : result.failed) Problem("Could not copy " + copy);
  for (const std::string& detail : result.details) Problem(detail);
  Problem("Installation NOT complete: " + IntText(static_cast<int>(result.failed.size())) + " of " +
          IntText(static_cast<int>(result.copies)) + " files were not copied.");
  Problem("Nothing was changed in " + hostDir + ".");
  return 1;
}

int InstallCommand(const std::vector<std::string>& args, const std::string& programDir) {
  const CommandWords words = ParseWords(args, 1, {"--sysop", "--bbs"}, {});
  InstallRequest request;
  request.packagePlaces = PackagePlaces("", programDir);
  const std::string hostDir = HostDirectory(words.positional[0]);
  // The names: given, else as installed, else the package's form.
  std::string configPath = JoinPath(CasinoDirOf(hostDir), kCasinoConfigFile);
  if (!CasinoInstalled(hostDir)) {
    configPath.clear();
    for (const std::string& place : request.packagePlaces) {
      const std::string path = ResolvePath(JoinPath(place, kCasinoConfigFile));
      if (access(path.c_str(), R_OK) == 0) {
        configPath = path;
        break;
      }
    }
  }
  if (!configPath.empty()) {
    try {
      request.config = ReadCasinoConfig(ResolvePath(configPath));
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  } else if (!words.options.count("--sysop") || !words.options.count("--bbs")) {
    throw Failure{FileCondition::Other, std::string(kCasinoConfigFile) + " not found in " +
                                            LookedIn(request.packagePlaces) +
                                            ": give --sysop and --bbs, or run quillby where the "
                                            "installation package is"};
  }
  if (words.options.count("--sysop")) request.config.sysopName = words.options.at("--sysop");
  if (words.options.count("--bbs")) request.config.bbsName = words.options.at("--bbs");
  request.config.sysopName = LineSafeText(request.config.sysopName);
  request.config.bbsName = LineSafeText(request.config.bbsName);
  request.config.hostDir = hostDir;
  const InstallResult result = InstallCasino(request, CommandOutput());
  return InstallEnd(result, hostDir, "Installation Complete!");
}

int UpgradeCommand(const std::vector<std::string>& args, const std::string& programDir) {
  const CommandWords words = ParseWords(args, 1, {}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireInstalled(hostDir);
  InstallRequest request;
  request.packagePlaces = PackagePlaces("", programDir);
  request.config.hostDir = hostDir;
  request.upgrade = true;
  const InstallResult result = InstallCasino(request, CommandOutput());
  return InstallEnd(result, hostDir,
                    std::string("Upgrade complete: ") + kCasinoConfigFile + ", " +
                        kGameOptionsFile + ", " + kCasinoPlayerFile +
                        ", the journals and the log are kept.");
}

// Why a purge must wait: the first open visit, named; empty when none is open.
std::string OpenVisitText(const std::string& casinoDir) {
  struct stat st;
  if (stat(casinoDir.c_str(), &st) != 0) return "";
  for (const OpenVisit& visit : OpenVisits(casinoDir)) {
    if (!visit.journalFile.empty()) return BaseName(visit.journalFile) + " is still open";
    return "record " + IntText(visit.recordNumber) + " of " + kCasinoPlayerFile +
           " is locked by a visit";
  }
  return "";
}

void RemovePath(const std::string& path, const std::string& shown) {
  std::error_code error;
  if (std::filesystem::remove_all(path, error) == static_cast<std::uintmax_t>(-1) || error)
    throw Failure{FileCondition::Other, FailureLine("cannot remove " + path, error.value())};
  Say("Removed " + shown + ".");
}

int RemoveCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {}, {"--purge"});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireDirectory(hostDir);
  const bool purge = words.options.count("--purge") != 0;
  const std::string casinoDir = CasinoDirOf(hostDir);
  if (purge) {
    try {
      const std::string open = OpenVisitText(casinoDir);
      if (!open.empty())
        throw Failure{std::nullopt, casinoDir + ": a visit is open (" + open +
                                        "): purge once the caller has left and the visit is "
                                        "settled; nothing was changed"};
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  }
  const std::string list = ResolvePath(JoinPath(hostDir, kAddOnListFile));
  if (access(list.c_str(), F_OK) != 0) {
    Say(list + " is missing: there is no list entry to remove.");
  } else {
    try {
      Say(RemoveListEntry(hostDir)
              ? RemovedListEntryText()
              : std::string(kAddOnListFile) + " does not list the casino: nothing to remove.");
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  }
  if (!purge) return 0;
  struct stat st;
  if (lstat(casinoDir.c_str(), &st) == 0) RemovePath(casinoDir, casinoDir + " and all it held");
  for (const char* name : {kBatchFile, "zendel", "zendel.com", kRemovedListFile}) {
    const std::string path = ResolvePath(JoinPath(hostDir, name));
    if (lstat(path.c_str(), &st) == 0) RemovePath(path, path);
  }
  return 0;
}

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&, const std::string&);
};

const Command kCommands[] = {
    {"install", InstallCommand},
    {"upgrade", UpgradeCommand},
    {"remove",
     [](const std::vector<std::string>& a, const std::string&) { return RemoveCommand(a); }},
    {"check",
     [](const std::vector<std::string>& a, const std::string&) { return CheckCommand(a); }},
    {"who", [](const std::vector<std::string>& a, const std::string&) { return WhoCommand(a); }},
    {"report",
     [](const std::vector<std::string>& a, const std::string&) { return ReportCommand(a); }},
    {"bulletin",
     [](const std::vector<std::string>& a, const std::string&) { return BulletinCommand(a); }},
};

}  // namespace

bool IsSysopCommand(const std::string& command) {
  for (const Command& c : kCommands)
    if (command == c.name) return true;
  return false;
}

int RunSysopCommand(const std::vector<std::string>& args, const std::string& programDir) {
  int status = 1;
  try {
    try {
      for (const Command& c : kCommands)
        if (args[0] == c.name) status = c.run(args, programDir);
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  } catch (const Failure& failure) {
    if (failure.condition) Problem(ConditionMessage(*failure.condition));
    Problem(failure.detail);
    status = 1;
  }
  std::fflush(stdout);
  return status;
}
