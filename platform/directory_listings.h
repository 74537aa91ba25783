// Directory listings for case-blind name lookups, read only when a name's
// spelling on disk cannot be found directly, and kept for the process's
// lifetime only while they are certain to be current.
//
// A listing is used again only when the directory's identity and change
// times are as they were when it was read, and when its last change was
// already a few seconds old at that moment. Creating, removing or renaming an
// entry sets the change time to the current time, so a change made after the
// read always shows as a new change time, even on file systems whose
// timestamps are coarse; a directory that changed just before the read is
// read again on its next use.
#pragma once

#include <sys/types.h>

#include <ctime>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

class DirectoryListings {
 public:
  // `now` gives the wall-clock time the change times are compared with.
  explicit DirectoryListings(std::function<timespec()> now);

  // The entry of `dir` ("" for the working directory) spelled like `name`
  // ignoring ASCII case, the first in byte order when several are; nothing
  // when none is or the directory cannot be read.
  std::optional<std::string> FindIgnoringCase(const std::string& dir, const std::string& name);

  // How many times a directory has been read.
  long reads() const { return reads_; }

 private:
  struct Listing {
    dev_t device = 0;
    ino_t inode = 0;
    timespec changed{};
    timespec modified{};
    bool settled = false;  // old enough when read to be used again
    std::vector<std::string> names;
  };

  const Listing* Current(const std::string& dir);

  std::function<timespec()> now_;
  std::unordered_map<std::string, Listing> listings_;
  long reads_ = 0;
};

// The wall clock as file systems stamp their changes.
timespec FileSystemClock();
