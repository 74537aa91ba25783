// Test helper: runs each argument as one command line through the command
// layer, noting each result on standard error, then the folder it ended in.
#include <unistd.h>

#include <cstdio>

#include "platform/command.h"

int main(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    int result = RunCommand(argv[i]);
    std::fprintf(stderr, "=%d\n", result);
  }
  char cwd[4096];
  std::fprintf(stderr, "cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  return 0;
}
