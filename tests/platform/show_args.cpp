// Test helper: shows exactly what a started program received - each argument
// in brackets, the number of bytes on its standard input, its working folder.
#include <unistd.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) std::printf("[%s]\n", argv[i]);
  size_t inputBytes = 0;
  char buffer[4096];
  for (ssize_t n; (n = read(STDIN_FILENO, buffer, sizeof buffer)) > 0;) {
    inputBytes += static_cast<size_t>(n);
  }
  char cwd[4096];
  std::printf("stdin %zu\nin %s\n", inputBytes, getcwd(cwd, sizeof cwd) ? cwd : "?");
  return 0;
}
