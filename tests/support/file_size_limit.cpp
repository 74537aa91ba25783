// Test helper: runs a program as on a disk that is full past a given size.
//   file_size_limit BYTES PROGRAM [ARGS...]
// It sets RLIMIT_FSIZE to BYTES and ignores SIGXFSZ, so that a write past
// that size fails with EFBIG (after a short write up to it), in the program
// and in every program it starts.
#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: file_size_limit BYTES PROGRAM [ARGS...]\n");
    return 127;
  }
  const rlim_t bytes = std::strtoull(argv[1], nullptr, 10);
  const rlimit limit{bytes, bytes};
  if (setrlimit(RLIMIT_FSIZE, &limit) != 0 || signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
    std::fprintf(stderr, "file_size_limit: %s\n", std::strerror(errno));
    return 127;
  }
  execv(argv[2], argv + 2);
  std::fprintf(stderr, "file_size_limit: cannot start %s: %s\n", argv[2], std::strerror(errno));
  return 127;
}
