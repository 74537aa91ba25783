// File names as the programs spell them, mapped onto the real directory entries.
//
// Every name a program builds is resolved without regard to letter case, one
// component at a time: an exact match first, else the entry that matches
// ignoring case. Both '\' and '/' separate components. A component with no
// match keeps its spelling, so a file that is created gets the name as given.
//
// A component is looked up directly as spelled, in upper case, in lower case
// and capitalised ("Temp.1"), which covers every spelling the programs use;
// its directory is read only when none of those exists. When several entries
// match ignoring case, the exact one wins, then the first of those spellings.
// The files the programs make for one visit and remove after it (the
// settlement journal settle.<record>, the exchange file temp.<node>) are only
// ever made in those spellings, so their directory is never read for them.
#pragma once

#include <optional>
#include <string>
#include <string_view>

// The real path for a spelled one ("CASINO.PLY" -> "casino.ply" when that exists).
std::string ResolvePath(std::string_view spelled);

// The real path when every component is found by its direct spellings alone,
// without reading a directory; nothing otherwise.
std::optional<std::string> FindDirectly(std::string_view spelled);

// How many directories this process has read to resolve names.
long DirectoryReads();

// The working directory's absolute path, for messages ("?" when unknown).
std::string WorkingDirectory();

// dir + "/" + name; an empty dir gives name alone. Paths the programs build
// are joined this way.
std::string JoinPath(std::string_view dir, std::string_view name);

// The path with every '\' turned into '/'.
std::string NormaliseSeparators(std::string_view path);

// The last component of a path (after the last '\' or '/').
std::string BaseName(std::string_view path);

// True when the two texts are equal ignoring ASCII letter case.
bool SameIgnoringCase(std::string_view a, std::string_view b);

// The text with its ASCII letters in upper case, as DOS spells file names.
std::string UpperText(std::string text);
