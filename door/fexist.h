// FileExists: a directory search for a name, wildcards allowed.
#pragma once

#include <optional>
#include <string>

// The real path of the one directory entry the name matches. The last
// component may hold the DOS wildcards '*' and '?'; letter case is ignored.
// Nothing when no entry or more than one matches. Directories never match.
std::optional<std::string> FindSingleEntry(const std::string& name);

// True when the name matches exactly one directory entry.
bool FileExists(const std::string& name);
