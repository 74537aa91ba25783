// The stand-in host game: the part of Wyrmhold the casino meets. It keeps the
// player file and the news log, writes the node's INFO file, lists its add-on
// modules from 3rdparty.dat and runs the one the caller picks through the
// command layer, then shows the character's gold and the new news.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/host_player.h"

// Everything one run of the host holds.
struct HostGame {
  std::string hostDir;
  int nodeNumber = 1;
  int playerNumber = 0;  // record of player.dat, from 0
  int comPort = 0;       // 0: local console
  std::string callerFirstName = "Guest";
  std::string callerLastName = "Caller";
  int minutesLeft = 60;            // the caller's BBS minutes, as the INFO file carries them
  std::string graphicsLine = "2";  // INFO line 2: above 1 colour, else plain text
  std::string baudText = "38400";
};

// One module of the host's list: the command it runs and its menu text.
struct AddOnEntry {
  std::string command;
  std::string menuText;
};

// Creates a demo host game in `dir`: player.dat with a few characters (one
// with a colour-coded name), lognow.txt and an empty 3rdparty.dat.
void SetUpHostGame(const std::string& dir);

// The caller's character, record `playerNumber` of player.dat.
HostPlayerRecord ReadPlayer(const HostGame& game);

// The 14 lines of INFO.<node> for the caller playing `record`.
std::vector<std::string> InfoFileLines(const HostGame& game, const HostPlayerRecord& record);

// The name of the node's INFO file in the host directory.
std::string InfoFileName(const HostGame& game);

// The host's list of add-on modules: two lines per entry.
std::vector<AddOnEntry> ReadAddOnList(const std::string& hostDir);

// The entry's command with the node number in place of "*".
std::string EntryCommand(const AddOnEntry& entry, int nodeNumber);

// The list's batch files are run in the host directory, where they stand,
// and change out of it and back: the one thing of the host that needs a
// working directory. The host enters it just before every entry it runs
// (throws FileError when it cannot); everything else is found by the host
// directory's path.
void EnterHostDirectory(const HostGame& game);
// Runs the entry's command for the game's node, its errors into the host's
// log; its status.
int RunAddOnEntry(const HostGame& game, const AddOnEntry& entry);

// The list of modules, then the choice to leave (`leaveText`) and the prompt.
std::string AddOnListText(const std::vector<AddOnEntry>& entries, const std::string& leaveText);

// The host's news log's size now: what a visit adds is read from there on.
uint64_t NewsLogSize(const HostGame& game);

// Line 5 of the node's INFO file, the minutes the module handed back;
// nothing when the file has fewer lines.
std::optional<std::string> InfoMinutesLine(const HostGame& game);

// The screen the caller comes back to: the character's purse as player.dat
// now holds it, the minutes the module handed back (`minutesLine`, as
// InfoMinutesLine read it), and the news lines the log gained since it was
// `newsSizeBefore` bytes long.
std::string ReturnText(const HostGame& game, const std::optional<std::string>& minutesLine,
                       uint64_t newsSizeBefore);

// A text with every host colour code shown as its ANSI colour; a code the
// host uses for layout only (such as "`.") shows as nothing.
std::string HostColourText(const std::string& text);

// Plays one caller's session: the list, the chosen module, the result.
// Talks over the standard streams and never reads a byte ahead of the key it
// needs, so that the programs it runs get the rest of the caller's input.
int PlayHostGame(const HostGame& game);
