// The host's characters in player.dat, matched to the BBS's callers by name,
// and the rule that one character plays on one node at a time.
//
// Who plays which character is kept by kernel locks on player.lck in the
// host directory (open-file-description locks, which die with the process
// holding them): byte n + 1 is held while character n plays, byte 0 while a
// node looks a caller up and adds a new character, so that two nodes never
// add the same caller twice or two callers at one record.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "host/host_settings.h"
#include "shared/host_player.h"

// The name as the host compares it: its colour codes (a backtick and the
// character after it) and control characters dropped, blanks trimmed.
std::string PlainCharacterName(std::string_view name);

// True when the two names are one character's: letter case and colour codes aside.
bool SameCharacter(std::string_view a, std::string_view b);

// The name a new character of this caller is given: the caller's name
// without control characters, cut to what player.dat holds.
std::string NewCharacterName(std::string_view callerName);

// A new character with the settings' starting gold, bank and level, the day
// marker `dayMarker`; every other byte zero.
HostPlayerRecord NewCharacter(const std::string& name, const HostSettings& settings,
                              uint16_t dayMarker);

// The character a caller plays, held for them until this object ends.
class CharacterHold {
 public:
  CharacterHold(CharacterHold&& other) noexcept;
  CharacterHold& operator=(CharacterHold&&) = delete;
  ~CharacterHold();

  int playerNumber() const { return playerNumber_; }  // record of player.dat, from 0
  bool created() const { return created_; }

 private:
  friend struct CharacterTaking;
  CharacterHold(int lockFd, int playerNumber, bool created);
  int lockFd_;
  int playerNumber_;
  bool created_;
};

// What became of taking a character.
struct CharacterTaking {
  std::optional<CharacterHold> hold;  // nothing: another node plays it
  std::string name;                   // the character's name as player.dat holds it

  // Finds the character called `callerName` in `hostDir`'s player.dat (made
  // when missing) or appends a new one, and holds it. A new character starts
  // on the day `newDayMarker`, or on the day the first character holds when
  // it is nothing (the host game keeps one day for all). Throws FileError
  // when a file fails, or when player.dat has no room for another character.
  static CharacterTaking Take(const std::string& hostDir, const std::string& callerName,
                              const HostSettings& settings, std::optional<uint16_t> newDayMarker);
};
