// Installing the casino into the host game's directory, and removing its
// entry from the host's list of add-on modules again: the menu's screens and
// the commands share one installation and one removal.
//
// An installation changes the host game only once it cannot fail half-way:
// 1. The host directory must hold player.dat (it is the Wyrmhold directory).
// 2. Every package file is copied to a temporary name in its target folder.
//    Only when every copy succeeded are they renamed into place, so a door
//    that is running keeps the program it started with and the next visit
//    gets the new one; when one failed, the copies are removed again.
// 3. Then the host list gets the casino's entry (only when it has none),
//    config.dat and ewcasino.bat are written, each to a temporary name and
//    renamed into place.
// ewcasino.cfg is copied only into a casino directory that has none, and a
// package place that is the casino directory itself is never copied from.
// Run as root, as a package's scripts run it, everything made is given to
// the owner and group of the host directory, whose doors write beside it.
// Every file and folder made gets its mode from platform/file_modes.h, of
// which the umask can only take bits away: nothing is writable by others.
#pragma once

#include <sys/types.h>

#include <functional>
#include <string>
#include <vector>

#include "shared/casino_config.h"
#include "sysop/utility.h"

extern const char kEntryName[];

// True when a regular file is at `path` (a link is followed).
bool IsFile(const std::string& path);

// How often the add-on list's lines hold the casino's entry: the call line
// and kEntryName, one after the other.
int CasinoListEntries(const std::vector<std::string>& lines);

// What an installation tells as it goes.
struct InstallOutput {
  std::function<void(const std::string&)> step;  // a line of its own
  std::function<void()> copiesBegin;             // before the first copy
  // After each file is copied; `last` for the last one.
  std::function<void(const std::string& file, const std::string& folder, bool last)> copied;
};

struct InstallRequest {
  CasinoConfig config;   // the names; hostDir as given, casinoDir is made from it
  bool upgrade = false;  // the programs, zendel and the art only
  // Where the package files are taken from, in order ("" is the working directory).
  std::vector<std::string> packagePlaces;
};

// The copies that failed, each as "FILE to FOLDER" and as a failure line;
// none when the installation is complete. Throws Failure for a host
// directory it refuses and FileError for a step after the copies.
struct InstallResult {
  std::vector<std::string> failed;
  std::vector<std::string> details;
  size_t copies = 0;
};
InstallResult InstallCasino(InstallRequest& request, const InstallOutput& output);

// The seven lines of ewcasino.bat, which the host game runs for a visit.
std::vector<std::string> BatchFileLines(const CasinoConfig& config);

// The package places of a utility working in `workDir` ("" for the working
// directory) and started from `programDir`: that directory, the program's
// directory and the package directory beside it.
std::vector<std::string> PackagePlaces(const std::string& workDir, const std::string& programDir);
// The places, named for a report; the first is the directory worked in.
std::string LookedIn(const std::vector<std::string>& places);
// The casino directory of a host directory, and whether a casino is
// installed there (its config.dat is present).
std::string CasinoDirOf(const std::string& hostDir);
bool CasinoInstalled(const std::string& hostDir);
// The lines that refuse a host directory without player.dat and one
// without an installed casino, each with its remedy.
std::string NotTheHostDirectory(const std::string& hostDir);
std::string NoInstalledCasino(const std::string& hostDir);

// Takes the casino's two lines out of the host list in `hostDir` through
// uinstll.dat. True when the list held them. Throws FileError.
bool RemoveListEntry(const std::string& hostDir);
// What a removal that took the entry out says.
std::string RemovedListEntryText();

// Writes a file whole under a temporary name in its folder through `write`
// and renames it into place, made with `mode`: a reader meanwhile sees
// the old file or the new one. Throws FileError.
void ReplaceFile(const std::string& path, mode_t mode,
                 const std::function<void(const std::string&)>& write);

// The installation form; installing ends the utility, Cancel returns.
void Installation(Utility& utility);
void Removal(Utility& utility);
