#include "tests/support/start_gate.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <system_error>

#include "tests/support/run_program.h"

StartGate::StartGate() {
  char pattern[] = "/tmp/ewc-gate-XXXXXX";
  if (mkdtemp(pattern) != nullptr) folder_ = pattern;
  mkfifo((folder_ + "/started").c_str(), 0600);
  mkfifo((folder_ + "/go").c_str(), 0600);
  started_ = open((folder_ + "/started").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

StartGate::~StartGate() {
  CloseFd(started_);
  std::error_code ignored;
  std::filesystem::remove_all(folder_, ignored);
}

void StartGate::Open() {
  const int go = open((folder_ + "/go").c_str(), O_WRONLY | O_CLOEXEC);
  if (go >= 0) close(go);
}
