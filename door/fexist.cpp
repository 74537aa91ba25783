/*
 * Looks a name up as one non-directory entry. A name without wildcards is resolved and tested
 * directly; one with them is matched against every entry of its folder, and the scan must end with
 * exactly one hit.
 */
#include "door/fexist.h"

#include <dirent.h>
#include <fnmatch.h>
#include <sys/stat.h>

#include "platform/paths.h"

namespace {

// stat follows symbolic links, so a link counts as its target and a dangling one fails.
bool IsPlainEntry(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

}  // namespace

std::optional<std::string> FindSingleEntry(const std::string& name) {
  std::string path = NormaliseSeparators(name);
  size_t slash = path.rfind('/');
  std::string folder = slash == std::string::npos ? "" : path.substr(0, slash);
  std::string pattern = slash == std::string::npos ? path : path.substr(slash + 1);
  if (pattern.empty()) return std::nullopt;
  if (pattern.find_first_of("*?") == std::string::npos) {
    std::string real = ResolvePath(path);
    if (IsPlainEntry(real)) return real;
    return std::nullopt;
  }

  // A slash at the very start leaves the folder empty, which means the root: "/A*" searches "/".
  std::string realFolder =
      slash == std::string::npos ? "." : ResolvePath(folder.empty() ? "/" : folder);
  DIR* dir = opendir(realFolder.c_str());
  if (dir == nullptr) return std::nullopt;
  std::string upperPattern = UpperText(pattern);
  std::optional<std::string> found;
  int matches = 0;
  while (struct dirent* entry = readdir(dir)) {
    std::string entryName = entry->d_name;
    if (entryName == "." || entryName == "..") continue;
    if (fnmatch(upperPattern.c_str(), UpperText(entryName).c_str(), 0) != 0) continue;
    std::string real = slash == std::string::npos ? entryName : JoinPath(realFolder, entryName);
    if (!IsPlainEntry(real)) continue;
    // The scan goes on after a hit, because a second match must turn the answer into nothing.
    ++matches;
    found = real;
  }
  closedir(dir);
  if (matches != 1) return std::nullopt;
  return found;
}

bool FileExists(const std::string& name) {
  return FindSingleEntry(name).has_value();
}
