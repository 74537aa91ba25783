#include "platform/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <climits>
#include <optional>
#include <vector>

#include "platform/directory_listings.h"

namespace {

std::vector<std::string> SplitComponents(std::string_view path) {
  std::vector<std::string> parts;
  std::string current;
  for (char c : path) {
    if (c == '/' || c == '\\') {
      if (!current.empty()) parts.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) parts.push_back(current);
  return parts;
}

bool Exists(const std::string& path) {
  struct stat st;
  return lstat(path.c_str(), &st) == 0;
}

// Directories read for names that had no direct spelling, kept while current.
DirectoryListings& Listings() {
  static DirectoryListings listings(FileSystemClock);
  return listings;
}

std::string LowerText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

// The spellings the programs give their files ("TEMP.1", "temp.1", "Temp.1"),
// each of which a single lookup finds.
std::vector<std::string> DirectSpellings(const std::string& part) {
  std::string capitalised = LowerText(part);
  capitalised[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(capitalised[0])));
  std::vector<std::string> spellings;
  for (std::string spelling : {part, UpperText(part), LowerText(part), capitalised}) {
    if (std::find(spellings.begin(), spellings.end(), spelling) == spellings.end())
      spellings.push_back(std::move(spelling));
  }
  return spellings;
}

// A file the programs make for one visit and remove after it: the settlement
// journal "settle.<record>" and the exchange file "temp.<node>". Only the
// programs make them, in the spellings they give, so one that none of those
// finds is missing: its folder is not read for it (every visit would).
bool IsVisitFileName(const std::string& part) {
  const std::string lower = LowerText(part);
  for (std::string_view prefix : {"settle.", "temp."}) {
    if (lower.size() > prefix.size() && lower.compare(0, prefix.size(), prefix) == 0 &&
        std::all_of(lower.begin() + static_cast<long>(prefix.size()), lower.end(),
                    [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return false;
}

std::string Joined(const std::string& prefix, const std::vector<std::string>& parts, size_t count) {
  std::string path = prefix;
  for (size_t i = 0; i < count; ++i) {
    if (i > 0) path += '/';
    path += parts[i];
  }
  return path;
}

// The spelled path with its components mapped onto the real entries. Each
// component is looked up by its direct spellings first; only when none
// exists is its directory read, and then only when `mayReadDirectories`.
// `found` tells whether every component was found.
std::string Resolve(std::string_view spelled, bool mayReadDirectories, bool& found) {
  const bool absolute = !spelled.empty() && (spelled[0] == '/' || spelled[0] == '\\');
  const std::string prefix = absolute ? "/" : "";
  std::vector<std::string> parts = SplitComponents(spelled);
  found = true;
  if (parts.empty()) return absolute ? "/" : ".";
  // The longest leading part that exists as spelled needs no search.
  size_t known = parts.size();
  while (known > 0 && !Exists(Joined(prefix, parts, known))) --known;
  for (size_t i = known; i < parts.size(); ++i) {
    const std::string& part = parts[i];
    if (part == "." || part == "..") continue;
    const std::string dir = Joined(prefix, parts, i);
    const std::string base = i == 0 ? prefix : dir + "/";
    std::optional<std::string> chosen;
    for (const std::string& spelling : DirectSpellings(part)) {
      // The first missing component as spelled was looked up just above.
      if (i == known && spelling == part) continue;
      if (Exists(base + spelling)) {
        chosen = spelling;
        break;
      }
    }
    const bool last = i + 1 == parts.size();
    if (!chosen && mayReadDirectories && !(last && IsVisitFileName(part)))
      chosen = Listings().FindIgnoringCase(dir, part);
    if (!chosen) {
      found = false;  // nothing below a missing component is searched
      break;
    }
    parts[i] = *chosen;
  }
  return Joined(prefix, parts, parts.size());
}

}  // namespace

bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  }
  return true;
}

std::string UpperText(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

std::string NormaliseSeparators(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

std::string BaseName(std::string_view path) {
  size_t cut = path.find_last_of("/\\");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

std::string JoinPath(std::string_view dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string out(dir);
  if (out.back() != '/') out += '/';
  out += name;
  return out;
}

std::string ResolvePath(std::string_view spelled) {
  bool found = false;
  return Resolve(spelled, true, found);
}

std::optional<std::string> FindDirectly(std::string_view spelled) {
  bool found = false;
  std::string path = Resolve(spelled, false, found);
  if (!found) return std::nullopt;
  return path;
}

long DirectoryReads() {
  return Listings().reads();
}

std::string WorkingDirectory() {
  char cwd[PATH_MAX];
  return getcwd(cwd, sizeof cwd) != nullptr ? cwd : "?";
}
