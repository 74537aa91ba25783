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

#include <cstdint>
#include <optional>
#include <string>

// The lock itself, on a file the caller holds open (the host's character
// locks share one descriptor): asks for an open-file-description lock of
// `type` (F_WRLCK to take it, F_UNLCK to give it back) on bytes
// [offset, offset + length) of `fd`; with `wait` it waits until they are
// free. False when another opening holds a lock on any of them (never when
// waiting); throws FileError naming `path` when it cannot be asked for.
bool LockRegion(int fd, const std::string& path, int64_t offset, int64_t length, short type,
                bool wait);

class RecordLock {
 public:
  // Locks bytes [offset, offset + length) of the file (name resolved
  // case-blind, created with kDataFileMode when missing, as it is one of the record files, never
  // opened through a symbolic link) for writing. Empty when another opening holds a lock on any of
  // them; throws FileError when the file cannot be opened or the lock asked for.
  static std::optional<RecordLock> TryLock(const std::string& path, int64_t offset, int64_t length);

  RecordLock(RecordLock&& other) noexcept;
  RecordLock& operator=(RecordLock&& other) noexcept;
  RecordLock(const RecordLock&) = delete;
  RecordLock& operator=(const RecordLock&) = delete;
  ~RecordLock();

 private:
  explicit RecordLock(int fd) : fd_(fd) {}
  int fd_;
};
