// Test helper: runs each argument as one command line through the command
// layer, noting each result on standard error, then the folder it ended in.
// An argument "shielded:LINE" runs LINE with the shielded option. Like a
// door, the driver only notes a hang-up (it ignores SIGHUP and SIGTERM).
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "command/command.h"

int main(int argc, char** argv) {
  signal(SIGHUP, SIG_IGN);
  signal(SIGTERM, SIG_IGN);
  for (int i = 1; i < argc; ++i) {
    const std::string line = argv[i];
    const std::string shielded = "shielded:";
    int result = line.rfind(shielded, 0) == 0
                     ? RunCommand(line.substr(shielded.size()), CommandOptions{.shielded = true})
                     : RunCommand(line);
    std::fprintf(stderr, "=%d\n", result);
  }
  char cwd[4096];
  std::fprintf(stderr, "cwd %s\n", getcwd(cwd, sizeof cwd) ? cwd : "?");
  return 0;
}
