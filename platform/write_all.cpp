/*
 * Loops over short writes until a buffer is out, and trims a file at its descriptor's offset.
 */
#include "platform/write_all.h"

#include <unistd.h>

#include <cerrno>

bool WriteAll(int fd, std::string_view bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) {
      // A zero return sets no errno, so one is supplied.
      errno = EIO;
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

bool CutAtOffset(int fd) {
  off_t end = lseek(fd, 0, SEEK_CUR);
  return end >= 0 && ftruncate(fd, end) == 0;
}
