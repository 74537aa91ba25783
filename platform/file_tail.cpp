/*
 * Looks at a file by name on each call and keeps nothing open between calls, so an offset is all
 * that has to be carried from one look to the next.
 */
#include "platform/file_tail.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/paths.h"

uint64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    throw FileError("stat", path, errno);
  }
  return static_cast<uint64_t>(st.st_size);
}

std::string ReadFileFrom(const std::string& path, uint64_t offset) {
  int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return "";
    throw FileError("open", path, errno);
  }
  std::string bytes;
  char buffer[65536];
  off_t at = static_cast<off_t>(offset);
  for (;;) {
    // Reading goes on until a read returns 0, so bytes appended during the loop are included.
    ssize_t n = pread(fd, buffer, sizeof buffer, at);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      // close may change errno, so the read's error is saved first.
      int err = errno;
      close(fd);
      throw FileError("read", path, err);
    }
    bytes.append(buffer, static_cast<size_t>(n));
    at += n;
  }
  close(fd);
  return bytes;
}
