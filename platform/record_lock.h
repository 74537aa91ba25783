// A kernel lock on one record of a record file, held for as long as the lock
// object or any program started meanwhile lives.
//
// It is an open-file-description lock (F_OFD_SETLK) on the record's bytes: it
// conflicts with any other opening of the file, in this process or another,
// and the kernel drops it when the last descriptor of that opening closes,
// however its holders end (SIGKILL included). The descriptor is deliberately
// not closed on exec, so programs started while it is held hold it too: a
// child left running after its parent was killed still keeps others out.
// It is advisory: it keeps out only those who ask for it, and the reads and
// writes of the file go on as before.
#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

// How long a lock the programs need is waited for before the caller is told
// "busy": long enough for any other node's holding of it, short enough that
// nobody who can read a lock file stalls every visit by holding it.
constexpr std::chrono::milliseconds kLockPatience{3000};

// The lock itself, on a file the caller holds open (the host's character
// locks share one descriptor): asks for an open-file-description lock of
// `type` (F_WRLCK to take it, F_UNLCK to give it back) on bytes
// [offset, offset + length) of `fd`, waiting blocked in the kernel for at
// most `patience` (0: tried once) while another opening holds any of them.
// False when they were not free within it; throws FileError naming `path`
// when the lock cannot be asked for.
bool LockRegion(int fd, const std::string& path, int64_t offset, int64_t length, short type,
                std::chrono::milliseconds patience);

class RecordLock {
 public:
  // Locks bytes [offset, offset + length) of the file for writing, waiting
  // for at most `patience`. The name is resolved case-blind; a missing file
  // is created with kDataFileMode (the locks are on the record files
  // themselves); a symbolic link in its place is refused. Empty when another
  // opening still holds a lock on any of the bytes; throws FileError when
  // the file cannot be opened or the lock asked for.
  static std::optional<RecordLock> TryLock(
      const std::string& path, int64_t offset, int64_t length,
      std::chrono::milliseconds patience = std::chrono::milliseconds::zero());

  RecordLock(RecordLock&& other) noexcept;
  RecordLock& operator=(RecordLock&& other) noexcept;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();

 private:
  explicit RecordLock(int fd) : fd_(fd) {}
  int fd_;
};
