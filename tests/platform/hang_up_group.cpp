// Test helper: does what a BBS does on a hang-up, SIGHUP then SIGTERM to the
// process group of the program that started it, and then says whether it is
// still there and in that group.
#include <signal.h>
#include <unistd.h>

#include <cstdio>

int main() {
  const pid_t doorGroup = getpgid(getppid());
  kill(-doorGroup, SIGHUP);
  kill(-doorGroup, SIGTERM);
  std::printf("survived, %s\n",
              getpgrp() == doorGroup ? "in the door's group" : "in its own group");
  return 0;
}
