#include "platform/paths.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <vector>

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

// The entry of `dir` spelled like `name` ignoring case; empty when none.
// Entries are compared in sorted order so that the choice is repeatable.
std::string FindIgnoringCase(const std::string& dir, const std::string& name) {
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (d == nullptr) return {};
  std::vector<std::string> matches;
  while (dirent* e = readdir(d)) {
    if (SameIgnoringCase(e->d_name, name)) matches.emplace_back(e->d_name);
  }
  closedir(d);
  if (matches.empty()) return {};
  std::sort(matches.begin(), matches.end());
  return matches.front();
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
  bool absolute = !spelled.empty() && (spelled[0] == '/' || spelled[0] == '\\');
  std::string resolved = absolute ? "/" : "";
  bool searching = true;  // stops at the first component that has no entry
  for (const std::string& part : SplitComponents(spelled)) {
    std::string exact = resolved + part;
    std::string chosen = part;
    if (searching && part != "." && part != ".." && !Exists(exact)) {
      std::string other = FindIgnoringCase(resolved, part);
      if (other.empty()) {
        searching = false;
      } else {
        chosen = other;
      }
    }
    resolved += chosen;
    resolved += '/';
  }
  if (resolved.size() > 1 && resolved.back() == '/') resolved.pop_back();
  if (resolved.empty()) return ".";
  return resolved;
}
