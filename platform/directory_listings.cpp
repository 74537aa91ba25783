#include "platform/directory_listings.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <utility>

#include "platform/paths.h"

namespace {

// A change this close to the read may share its timestamp with a later one:
// timestamps lag the clock by a tick and some file systems keep only every
// second second.
constexpr time_t kSettledAfterSeconds = 3;

bool SameTime(const timespec& a, const timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

}  // namespace

timespec FileSystemClock() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME_COARSE, &now);
  return now;
}

DirectoryListings::DirectoryListings(std::function<timespec()> now) : now_(std::move(now)) {}

const DirectoryListings::Listing* DirectoryListings::Current(const std::string& dir) {
  const std::string path = dir.empty() ? "." : dir;
  // The time is taken before the directory is looked at, so that any change
  // made after the read carries a later stamp.
  const timespec readAt = now_();
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
  auto cached = listings_.find(path);
  if (cached != listings_.end()) {
    const Listing& l = cached->second;
    if (l.settled && l.device == st.st_dev && l.inode == st.st_ino &&
        SameTime(l.changed, st.st_ctim) && SameTime(l.modified, st.st_mtim))
      return &l;
  }
  DIR* d = opendir(path.c_str());
  if (d == nullptr) return nullptr;
  ++reads_;
  Listing listing;
  listing.device = st.st_dev;
  listing.inode = st.st_ino;
  listing.changed = st.st_ctim;
  listing.modified = st.st_mtim;
  timespec lastChange = Before(st.st_ctim, st.st_mtim) ? st.st_mtim : st.st_ctim;
  lastChange.tv_sec += kSettledAfterSeconds;
  listing.settled = Before(lastChange, readAt);
  while (dirent* e = readdir(d)) listing.names.emplace_back(e->d_name);
  closedir(d);
  Listing& stored = listings_[path];
  stored = std::move(listing);
  return &stored;
}

std::optional<std::string> DirectoryListings::FindIgnoringCase(const std::string& dir,
                                                               const std::string& name) {
  const Listing* listing = Current(dir);
  if (listing == nullptr) return std::nullopt;
  std::optional<std::string> found;
  for (const std::string& entry : listing->names) {
    if (SameIgnoringCase(entry, name) && (!found || entry < *found)) found = entry;
  }
  return found;
}
