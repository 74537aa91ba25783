// Test stand-in for the bridge: installed in the casino directory as "pelvan",
// with the real bridge beside it as "pelvan.real". "Read" goes straight to
// the real one. "Write" meets, once, the fault named in the file
// "bridge-fault" of the working directory (the file is removed first):
//   fail           exits 1 without writing
//   killed         is killed by SIGKILL without writing
//   hang-up        signals SIGHUP, then SIGTERM, to the process group of the
//                  program that started it (a BBS's hang-up), then writes
//   kill-before    SIGKILLs the program that started it, without writing
//   kill-during    SIGKILLs it, then writes
//   kill-after     writes, then SIGKILLs it
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string RealBridge() {
  char self[4096];
  ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  std::string path(self, n > 0 ? static_cast<size_t>(n) : 0);
  return path.substr(0, path.rfind('/') + 1) + "pelvan.real";
}

[[noreturn]] void RunReal(char** argv) {
  const std::string real = RealBridge();
  argv[0] = const_cast<char*>(real.c_str());
  execv(real.c_str(), argv);
  std::perror("fault bridge: pelvan.real");
  _exit(127);
}

int RealAndWait(char** argv) {
  pid_t child = fork();
  if (child == 0) RunReal(argv);
  int status = 0;
  while (waitpid(child, &status, 0) < 0) {
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

int main(int argc, char** argv) {
  std::ifstream file("bridge-fault");
  std::string fault(std::istreambuf_iterator<char>(file), {});
  while (!fault.empty() && (fault.back() == '\n' || fault.back() == '\r')) fault.pop_back();
  if (argc < 2 || std::string(argv[1]) != "Write" || fault.empty()) RunReal(argv);
  std::remove("bridge-fault");

  const pid_t launcher = getppid();
  if (fault == "fail") return 1;
  if (fault == "killed") raise(SIGKILL);
  if (fault == "hang-up") {
    const pid_t doorGroup = getpgid(launcher);
    kill(-doorGroup, SIGHUP);
    kill(-doorGroup, SIGTERM);
    RunReal(argv);
  }
  if (fault == "kill-before") {
    kill(launcher, SIGKILL);
    return 1;
  }
  if (fault == "kill-during") {
    kill(launcher, SIGKILL);
    RunReal(argv);
  }
  if (fault == "kill-after") {
    int status = RealAndWait(argv);
    kill(launcher, SIGKILL);
    return status;
  }
  std::fprintf(stderr, "fault bridge: unknown fault %s\n", fault.c_str());
  return 2;
}
