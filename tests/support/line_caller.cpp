#include "tests/support/line_caller.h"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "tests/support/run_program.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

long long MsLeft(SteadyClock::time_point until) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now()).count();
}

// Reads errno, so it must be called straight after the call that failed.
[[noreturn]] void Fail(const char* what) {
  throw std::runtime_error(std::string("LineCaller: ") + what + ": " + std::strerror(errno));
}

}  // namespace

LineCaller::LineCaller(Kind kind, const std::string& program, const std::vector<std::string>& args,
                       const std::string& cwd, int socketFd) {
  // Process-wide: a write to a line the program has closed then returns an error, which ends Type,
  // instead of killing the test.
  signal(SIGPIPE, SIG_IGN);
  const std::string path =
      program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
  int errPipe[2];
  if (pipe2(errPipe, O_CLOEXEC) != 0) Fail("pipe");
  int childEnd = -1;
  int inPipe[2] = {-1, -1};
  switch (kind) {
    case Kind::kPty: {
      line_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      if (line_ < 0 || grantpt(line_) != 0 || unlockpt(line_) != 0) Fail("pty");
      slaveName_ = ptsname(line_);
      // Set before the fork, so the program finds 25 rows of 80 columns from its first look.
      struct winsize size {};
      size.ws_row = 25;
      size.ws_col = 80;
      ioctl(line_, TIOCSWINSZ, &size);
      break;
    }
    case Kind::kSocket: {
      int pair[2];
      if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair) != 0) Fail("socketpair");
      line_ = pair[0];
      childEnd = pair[1];
      break;
    }
    case Kind::kPipes: {
      int outPipe[2];
      if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0) Fail("pipe");
      line_ = outPipe[0];
      childEnd = outPipe[1];
      break;
    }
  }
  pid_ = fork();
  if (pid_ < 0) Fail("fork");
  if (pid_ == 0) {
    // Makes the session id equal to pid_, which SessionLeft relies on, and leaves the child
    // without a controlling terminal, as TIOCSCTTY requires.
    setsid();
    // An ignored signal stays ignored across exec, so the default is put back for the program.
    signal(SIGPIPE, SIG_DFL);
    dup2(errPipe[1], STDERR_FILENO);
    if (kind == Kind::kPty) {
      int slave = open(slaveName_.c_str(), O_RDWR);
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      // This descriptor was opened without close-on-exec and would otherwise stay open in the
      // program beside its copies.
      if (slave > STDERR_FILENO) close(slave);
    } else if (kind == Kind::kSocket) {
      int null = open("/dev/null", O_RDWR);
      dup2(null, STDIN_FILENO);
      dup2(null, STDOUT_FILENO);
      dup2(childEnd, socketFd);  // without close-on-exec: the program inherits it
      if (socketFd == STDIN_FILENO) dup2(childEnd, STDOUT_FILENO);
    } else {
      dup2(inPipe[0], STDIN_FILENO);
      dup2(childEnd, STDOUT_FILENO);
    }
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    dprintf(STDERR_FILENO, "LineCaller: cannot start %s: %s\n", path.c_str(), strerror(errno));
    // Leaves without running the test's exit handlers or flushing stdio buffers copied by the
    // fork.
    _exit(127);
  }
  // The parent must drop its copies of the child's ends, or end of input would never show on the
  // pipes or the socket.
  close(errPipe[1]);
  err_ = errPipe[0];
  if (childEnd >= 0) close(childEnd);
  if (kind == Kind::kPipes) {
    close(inPipe[0]);
    // Keys go into the input pipe; the output pipe is read. One descriptor
    // stands for both ends of the caller here: the input end is kept apart.
    int output = line_;
    // From here Type and HangUp act on the program's input while Pump reads pipesOutput_, so
    // output still arrives after a hang-up on pipes.
    line_ = inPipe[1];
    err_ = errPipe[0];
    pipesOutput_ = output;
  }
}

LineCaller::~LineCaller() {
  // The program is killed and reaped first; then a single look at the session, without waiting,
  // finds the processes it left behind.
  if (!exitStatus_) {
    kill(pid_, SIGKILL);
    WaitExit(5000);
  }
  for (pid_t left : SessionLeft(0)) kill(left, SIGKILL);
  for (int fd : {line_, err_, pipesOutput_})
    if (fd >= 0) close(fd);
}

std::optional<struct termios> LineCaller::TerminalModes() const {
  // Only a pty sets the slave's name, so the other kinds give nothing.
  if (slaveName_.empty()) return std::nullopt;
  int slave = open(slaveName_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave < 0) return std::nullopt;
  struct termios modes {};
  bool read = tcgetattr(slave, &modes) == 0;
  close(slave);
  if (!read) return std::nullopt;
  return modes;
}

void LineCaller::Pump(int ms) {
  // After HangUp the line may be -1; poll skips negative descriptors, so the call then just waits
  // for standard error or the timeout.
  const int lineIn = pipesOutput_ >= 0 ? pipesOutput_ : line_;
  pollfd fds[2] = {{lineIn, POLLIN, 0}, {err_, POLLIN, 0}};
  if (poll(fds, 2, ms) <= 0) return;
  char buffer[65536];
  if (lineIn >= 0 && fds[0].revents != 0) {
    ssize_t n = read(lineIn, buffer, sizeof buffer);
    if (n > 0) {
      // Besides a plain end of input, a read error ends the line too: a pty master gives EIO once
      // the last slave descriptor is closed.
      output_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN)) {
      lineEnded_ = true;
    }
  }
  if (err_ >= 0 && fds[1].revents != 0) {
    ssize_t n = read(err_, buffer, sizeof buffer);
    if (n > 0) {
      errors_.append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      close(err_);
      err_ = -1;
    }
  }
}

bool LineCaller::WaitFor(const std::string& text, int timeoutMs) {
  const SteadyClock::time_point until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // The search comes before the deadline check, so text already received is found even with a
    // timeout of 0 or after the line ended. With "Name? Name?" the first wait for "Name?" moves
    // searchFrom_ to 5 and the second finds the text at 6, moving it to 11. A failed wait leaves
    // it where it was.
    size_t at = output_.find(text, searchFrom_);
    if (at != std::string::npos) {
      searchFrom_ = at + text.size();
      return true;
    }
    long long left = MsLeft(until);
    if (left <= 0 || lineEnded_) return false;
    Pump(static_cast<int>(std::min<long long>(left, 100)));
  }
}

// Repeats after short writes and gives up silently on an error, which includes typing after
// HangUp, when line_ is -1.
void LineCaller::Type(const std::string& keys) {
  size_t done = 0;
  while (done < keys.size()) {
    ssize_t n = write(line_, keys.data() + done, keys.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    done += static_cast<size_t>(n);
  }
}

void LineCaller::HangUp() {
  if (line_ >= 0) close(line_);
  line_ = -1;
}

void LineCaller::Signal(int signo) {
  kill(pid_, signo);
}

std::optional<int> LineCaller::WaitExit(int timeoutMs) {
  const SteadyClock::time_point until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  // A child can be reaped only once, so the status is stored and later calls return it at once.
  while (!exitStatus_) {
    int status = 0;
    pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // A program ended by SIGKILL, signal 9, gives 137.
      exitStatus_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (MsLeft(until) <= 0) return std::nullopt;
    // Output is read while waiting, since a program blocked on a full pipe would never exit.
    if (!lineEnded_ || err_ >= 0) {
      Pump(10);
    } else {
      poll(nullptr, 0, 10);
    }
  }
  return exitStatus_;
}

// The session and state fields of /proc/PID/stat. False when the process
// has gone (its stat file cannot be read, which may happen halfway).
bool ProcessState(pid_t pid, char& state, pid_t& session) {
  int fd = open(("/proc/" + std::to_string(pid) + "/stat").c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[1024];
  ssize_t n = read(fd, buffer, sizeof buffer - 1);
  close(fd);
  if (n <= 0) return false;
  std::string text(buffer, static_cast<size_t>(n));
  // The command name stands in parentheses and may hold spaces or parentheses itself, so fields
  // are counted from the last one: in "12 (a) b) S 1 12 12" the state is S.
  size_t close = text.rfind(')');
  if (close == std::string::npos || close + 2 >= text.size()) return false;
  std::istringstream rest(text.substr(close + 2));
  long ppid = 0, pgrp = 0, sid = 0;
  rest >> state >> ppid >> pgrp >> sid;
  session = static_cast<pid_t>(sid);
  return static_cast<bool>(rest);
}

bool HasEnded(pid_t pid) {
  char state = 0;
  pid_t session = 0;
  return !ProcessState(pid, state, session) || state == 'Z';
}

std::vector<pid_t> ProcessesOfSession(pid_t sessionId, int timeoutMs) {
  const SteadyClock::time_point until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    std::vector<pid_t> left;
    if (DIR* proc = opendir("/proc")) {
      while (dirent* entry = readdir(proc)) {
        pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
        char state = 0;
        pid_t session = 0;
        // Names that are not numbers, such as "self", become 0 and are skipped.
        if (pid > 0 && ProcessState(pid, state, session) && session == sessionId && state != 'Z')
          left.push_back(pid);
      }
      closedir(proc);
    }
    // Checked after the scan, so even a timeout of 0 makes one full pass over /proc.
    if (left.empty() || MsLeft(until) <= 0) return left;
    poll(nullptr, 0, 20);
  }
}
