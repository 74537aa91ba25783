/*
 * Keeps the files of a fuzz run in one temporary folder and checks what the code under test does
 * with them. Names become paths through ScratchDir, whose first call makes the folder and
 * registers its removal at exit. A failed setup or write aborts with the system's error, while an
 * unreadable file just reads as empty. The open-file check inspects the whole process, so call it
 * after the readers are destroyed.
 */
#include "fuzz/support.h"

#include <dirent.h>
#include <fcntl.h>
#include <ftw.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/text_file.h"
#include "platform/write_all.h"

namespace {

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*) {
  return remove(path);
}

void RemoveScratchDir() {
  // Depth-first order empties a folder before removing it, and links are removed without being
  // followed.
  nftw(ScratchDir().c_str(), RemoveEntry, 16, FTW_DEPTH | FTW_PHYS);
}

[[noreturn]] void Stop(const std::string& what) {
  std::perror(what.c_str());
  std::abort();
}

}  // namespace

void FuzzFailure(const char* condition, const char* file, int line) {
  std::fprintf(stderr, "\nfuzz invariant failed: %s (%s:%d)\n", condition, file, line);
  std::abort();
}

const std::string& ScratchDir() {
  static const std::string dir = [] {
    // A memory file system keeps the file writes of each run cheap.
    std::string pattern =
        access("/dev/shm", W_OK) == 0 ? "/dev/shm/ewcfuzz.XXXXXX" : "/tmp/ewcfuzz.XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) Stop("fuzz scratch folder");
    return pattern;
  }();
  // Registered after `dir` is built, so at exit the removal runs before that string is destroyed.
  static const bool removedAtExit = std::atexit(RemoveScratchDir) == 0;
  (void)removedAtExit;
  return dir;
}

std::string ScratchPath(const std::string& name) {
  return ScratchDir() + "/" + name;
}

void WriteScratchFile(const std::string& name, std::string_view bytes) {
  std::string path = ScratchPath(name);
  int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0 || !WriteAll(fd, bytes) || close(fd) != 0) Stop(path);
}

std::string ReadScratchFile(const std::string& name) {
  std::string bytes;
  int fd = open(ScratchPath(name).c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return bytes;
  char buffer[4096];
  for (ssize_t n; (n = read(fd, buffer, sizeof buffer)) > 0;) {
    bytes.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return bytes;
}

bool NoScratchFileOpen() {
  const std::string inside = ScratchDir() + "/";
  DIR* fds = opendir("/proc/self/fd");
  if (fds == nullptr) return true;  // nothing to look at
  bool none = true;
  while (dirent* entry = readdir(fds)) {
    char target[4096];
    std::string link = std::string("/proc/self/fd/") + entry->d_name;
    ssize_t n = readlink(link.c_str(), target, sizeof target - 1);
    // readlink adds no terminator, so `n` bounds the text. The slash ending `inside` keeps a
    // sibling such as "<folder>2" from matching.
    if (n > 0 && std::string_view(target, static_cast<size_t>(n)).starts_with(inside)) {
      none = false;
    }
  }
  closedir(fds);
  return none;
}

// An open descriptor, not a path, remembers the old folder for fchdir.
InScratchDir::InScratchDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (previous_ < 0 || chdir(ScratchDir().c_str()) != 0) Stop("scratch folder");
}

InScratchDir::~InScratchDir() {
  if (fchdir(previous_) != 0) Stop("working directory");
  close(previous_);
}

bool LinesReadable(std::string_view contents, size_t count) {
  std::vector<std::string> lines = SplitLines(std::string(contents));
  if (lines.size() < count) return false;
  // Lines past `count` don't matter: with count 2, an overlong third line still gives true.
  for (size_t i = 0; i < count; ++i) {
    if (lines[i].size() > kLongestTextLine) return false;
  }
  return true;
}
