#include "host/host_log.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

namespace {

const char kLogFile[] = "wyrmhold.log";

}  // namespace

void LogHostError(const std::string& hostDir, std::string_view line) {
  std::fprintf(stderr, "wyrmhold: %s\n", LineSafeText(line).c_str());
  AppendHostLog(hostDir, line);
}

void AppendHostLog(const std::string& hostDir, std::string_view line) {
  const std::string safe = LineSafeText(line);
  // The line lands whole or not at all, never through a link.
  try {
    AppendTextLines(JoinPath(hostDir, kLogFile), {SystemClock().DateAndTime() + " " + safe});
  } catch (const FileError& error) {
    std::fprintf(stderr, "wyrmhold: %s\n", error.what());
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
