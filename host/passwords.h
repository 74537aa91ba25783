// The front door's passwords: HOSTDIR/passwords holds one line for each
// character made at the front door, "NAME:HASH", the hash a yescrypt hash of
// libxcrypt (the system's own password hashing) with a salt of its own. No
// password is ever kept in the clear. A character without a line (made by a
// BBS in door mode) cannot be entered through the front door.
//
// The file is readable by its owner only (mode 0600) and is never written in
// place: a new one is written beside it and renamed over it, under a kernel
// lock on passwords.lck, so that two callers signing up at once both keep
// their line and a reader sees the old file or the new one, never a part.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The file's name in the host directory.
extern const char kPasswordsFile[];

// A fresh yescrypt hash of `password`. Throws FileError when the system
// gives no random salt or no hash.
std::string HashPassword(std::string_view password);

// True when `password` is the one `hash` was made from.
bool PasswordMatches(std::string_view password, const std::string& hash);

// The hash kept for the character `name` (letter case aside), nothing when
// it has none. Throws FileError when the file cannot be read.
std::optional<std::string> StoredPasswordHash(const std::string& hostDir, std::string_view name);

// Adds the line of `name` with `hash`. False, with nothing changed, when
// the name (letter case aside) has a line already. Throws FileError when a
// file fails; the passwords file is then as it was.
bool AddPassword(const std::string& hostDir, const std::string& name, const std::string& hash);
