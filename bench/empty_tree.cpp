// A floor of the road bench: the road's tree of processes, each a statically
// linked program that does nothing but start its children and wait for
// them. Started as "host" it is the stand-in host, which runs the launcher
// (which runs the casino, which runs the bridge, then the bridge again) and
// then zendel, as one visit's programs run.
#include <spawn.h>
#include <sys/wait.h>

#include <cstring>

extern char** environ;

namespace {

void Run(char* self, const char* role) {
  char* argv[] = {self, const_cast<char*>(role), nullptr};
  pid_t pid;
  if (posix_spawn(&pid, self, nullptr, nullptr, argv, environ) != 0) return;
  int status;
  waitpid(pid, &status, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) return 0;
  if (std::strcmp(argv[1], "host") == 0) {
    Run(argv[0], "launcher");
    Run(argv[0], "zendel");
  } else if (std::strcmp(argv[1], "launcher") == 0) {
    Run(argv[0], "casino");
    Run(argv[0], "bridge");
  } else if (std::strcmp(argv[1], "casino") == 0) {
    Run(argv[0], "bridge");
  }
  return 0;
}
