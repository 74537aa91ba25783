// The host's characters in player.dat, matched to their players by name,
// and the rule that one character plays on one node at a time.
//
// A character's name is the BBS user's name as the BBS gives it, blanks at
// either end trimmed, and two names are one character's when they differ in
// letter case only. A name the host could not keep apart from another (one
// with control bytes or colour codes, or too long for player.dat) is
// refused, never cut or cleaned into someone else's.
//
// Who plays which character is kept by kernel locks on player.lck in the
// host directory (open-file-description locks, which die with the process
// holding them): byte n + 1 is held while character n plays, byte 0 (the
// list lock) only while a node appends a new character. Finding a character
// takes no lock: characters are only ever appended, and a name once written
// stays, so the names read without the lock are right; a node that does not
// find its caller takes the list lock and looks again at what was appended
// meanwhile before it appends, so that no caller is added twice.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "host/host_settings.h"
#include "shared/host_player.h"

// The most bytes of a name player.dat holds (the bytes up to the gold field).
constexpr size_t kLongestCharacterName = 108;

// The name as the host takes it from its player: blanks at either end trimmed.
std::string CharacterName(std::string_view given);

// Empty when the name (blanks at either end aside) may be a character's;
// else the plain sentence that tells the player why not: it is empty, holds
// a control byte or a colour code (any backquote), or is longer than
// kLongestCharacterName bytes.
std::string NameRefusal(std::string_view name);

// True when the two names are one character's: letter case aside.
bool SameCharacter(std::string_view a, std::string_view b);

// A new character with the settings' starting gold, bank and level, the day
// marker `dayMarker`; every other byte zero.
HostPlayerRecord NewCharacter(const std::string& name, const HostSettings& settings,
                              uint16_t dayMarker);

// A character of player.dat.
struct FoundCharacter {
  int playerNumber = 0;  // record of player.dat, from 0
  std::string name;      // as player.dat holds it
};

// The character called `name` in `hostDir`'s player.dat, looked for without
// any lock in one look through the file; nothing when there is none (or no
// player.dat). Throws FileError when the file cannot be read.
std::optional<FoundCharacter> FindCharacter(const std::string& hostDir, std::string_view name);

// The character a player plays, held for them until this object ends.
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

  // Finds the character called `name` (one NameRefusal accepts) in
  // `hostDir`'s player.dat (made when missing) or appends a new one, and
  // holds it; player.dat is read at most once, up to the character. A new character starts on the
  // day `newDayMarker`, or on the day the first character holds when it is
  // nothing (the host game keeps one day for all). Throws FileError when a
  // file fails, when the name is refused, or when player.dat has no room for
  // another character.
  static CharacterTaking Take(const std::string& hostDir, std::string_view name,
                              const HostSettings& settings, std::optional<uint16_t> newDayMarker);
};
