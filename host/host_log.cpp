#include "host/host_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/clock.h"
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

void LogHostError(const std::string& hostDir, std::string_view line) {
  std::fprintf(stderr, "wyrmhold: %s\n", LineSafeText(line).c_str());
  AppendHostLog(hostDir, line);
}

void AppendHostLog(const std::string& hostDir, std::string_view line) {
  const std::string safe = LineSafeText(line);
  const std::string path = ResolvePath(JoinPath(hostDir, kLogFile));
  if (!AppendToLog(path, SystemClock().DateAndTime() + " " + safe + "\r\n")) {
    const char* why = errno == ELOOP ? "a symbolic link is in its place" : std::strerror(errno);
    std::fprintf(stderr, "wyrmhold: cannot append to %s: %s\n", path.c_str(), why);
  }
}

ChainErrors::ChainErrors(std::string hostDir) : hostDir_(std::move(hostDir)) {
  caught_ = memfd_create("chain-errors", MFD_CLOEXEC);
  if (caught_ < 0) return;  // the chain's errors then go to the host's stderr only
  saved_ = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, STDERR_FILENO + 1);
  std::fflush(stderr);
  if (saved_ < 0 || dup2(caught_, STDERR_FILENO) < 0) {
    if (saved_ >= 0) close(saved_);
    close(caught_);
    caught_ = saved_ = -1;
  }
}

ChainErrors::~ChainErrors() {
  if (caught_ < 0) return;
  std::fflush(stderr);
  dup2(saved_, STDERR_FILENO);
  close(saved_);
  // A chain writes a few lines a visit: the log takes those of the first
  // kLogged bytes, the host's stderr gets all.
  constexpr size_t kLogged = 65536;
  std::string logged;
  char buffer[kLogged];
  off_t at = 0;
  for (;;) {
    const ssize_t got = pread(caught_, buffer, sizeof buffer, at);
    if (got <= 0) break;
    WriteAll(STDERR_FILENO, std::string_view(buffer, static_cast<size_t>(got)));
    if (at == 0) logged.assign(buffer, static_cast<size_t>(got));
    at += got;
  }
  close(caught_);
  for (const std::string& line : SplitLines(logged))
    if (!TrimmedText(line).empty()) AppendHostLog(hostDir_, line);
}
