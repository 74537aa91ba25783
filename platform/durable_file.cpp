#include "platform/durable_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/paths.h"

namespace {

// fsync (or fdatasync) of a descriptor opened read-only: the kernel syncs
// the file, not the descriptor, so it need not be the one that wrote.
void SyncPath(const std::string& real, const std::string& spelled, int flags, bool dataOnly) {
  const int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | flags);
  if (fd < 0) throw FileError("open", spelled, errno);
  const int status = dataOnly ? fdatasync(fd) : fsync(fd);
  const int err = errno;
  close(fd);
  if (status != 0) throw FileError("sync", spelled, err);
}

}  // namespace

void SyncFile(const std::string& path) {
  SyncPath(ResolvePath(path), path, 0, true);
}

void SyncDirectoryOf(const std::string& path) {
  // Only the directory is looked up: the entry itself may be gone.
  const size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "."
                          : slash == 0               ? "/"
                                                     : path.substr(0, slash);
  SyncPath(dir == "." ? dir : ResolvePath(dir), dir, O_DIRECTORY, false);
}
