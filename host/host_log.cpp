#include "host/host_log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "platform/file_modes.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

namespace {

const char kLogFile[] = "wyrmhold.log";

// Appends the bytes in one write; false with errno set when that fails.
bool AppendToLog(const std::string& path, const std::string& bytes) {
  int fd = open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
                kDataFileMode);
  if (fd < 0) return false;
  struct stat st;
  bool written = false;
  if (fstat(fd, &st) == 0) {
    if (S_ISREG(st.st_mode)) {
      written = WriteAll(fd, bytes);
    } else {
      errno = EINVAL;
    }
  }
  const int err = errno;
  close(fd);
  errno = err;
  return written;
}

}  // namespace

std::string LogTimeStamp(long long when) {
  const time_t seconds = static_cast<time_t>(when);
  struct tm local {};
  localtime_r(&seconds, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

void LogHostError(const std::string& hostDir, std::string_view line) {
  const std::string safe = LineSafeText(line);
  std::fprintf(stderr, "wyrmhold: %s\n", safe.c_str());
  const std::string path = ResolvePath(JoinPath(hostDir, kLogFile));
  if (!AppendToLog(path, LogTimeStamp(std::time(nullptr)) + " " + safe + "\r\n")) {
    const char* why = errno == ELOOP ? "a symbolic link is in its place" : std::strerror(errno);
    std::fprintf(stderr, "wyrmhold: cannot append to %s: %s\n", path.c_str(), why);
  }
}
