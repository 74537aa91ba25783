#include "platform/record_lock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/paths.h"

bool LockRegion(int fd, const std::string& path, int64_t offset, int64_t length, short type,
                bool wait) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  region.l_pid = 0;  // required by the F_OFD_ commands
  while (fcntl(fd, wait ? F_OFD_SETLKW : F_OFD_SETLK, &region) != 0) {
    if (errno == EINTR) continue;
    if (errno == EAGAIN || errno == EACCES) return false;
    throw FileError("lock", path, errno);
  }
  return true;
}

std::optional<RecordLock> RecordLock::TryLock(const std::string& path, int64_t offset,
                                              int64_t length) {
  // No O_CLOEXEC: the programs started while the lock is held share it.
  int fd = open(ResolvePath(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, kDataFileMode);
  if (fd < 0 && errno == ELOOP)
    throw FileError("open", path, 0, "a symbolic link is in its place; not followed");
  if (fd < 0) throw FileError("open", path, errno);
  try {
    if (LockRegion(fd, path, offset, length, F_WRLCK, false)) return RecordLock(fd);
  } catch (const FileError&) {
    close(fd);
    throw;
  }
  close(fd);
  return std::nullopt;
}

RecordLock::RecordLock(RecordLock&& other) noexcept : fd_(other.fd_) {
  other.fd_ = -1;
}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RecordLock::~RecordLock() {
  if (fd_ >= 0) close(fd_);
}
