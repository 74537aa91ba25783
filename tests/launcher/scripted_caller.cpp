/*
 * Runs a program with its standard streams on pipes and plays a script against what it prints. A
 * single loop types the keys of the steps whose text has arrived, then polls both outputs and
 * gathers what came, until both pipes end or the time is up. The child is then reaped and its exit
 * status and running time join the gathered text.
 */
#include "tests/launcher/scripted_caller.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <stdexcept>

namespace {

using SteadyClock = std::chrono::steady_clock;

long long MsSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// Reads what is there into `into`; false at the pipe's end.
bool Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN means empty for now, with the pipe still open; a read of 0 or another error counts as
    // the end.
    return n < 0 && errno == EAGAIN;
  }
}

}  // namespace

ProgramResult RunWithCaller(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<CallerStep>& steps,
                            int timeoutMs) {
  // A write to a child that has gone then fails with EPIPE instead of killing the caller.
  signal(SIGPIPE, SIG_IGN);
  const std::string path =
      program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
  int in[2], out[2], err[2];
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0)
    throw std::runtime_error("RunWithCaller: pipe");
  const SteadyClock::time_point start = SteadyClock::now();
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error("RunWithCaller: fork");
  if (pid == 0) {
    setpgid(0, 0);
    dup2(in[0], STDIN_FILENO);
    dup2(out[1], STDOUT_FILENO);
    dup2(err[1], STDERR_FILENO);
    signal(SIGPIPE, SIG_DFL);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(path.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(path.c_str(), argv.data());
    _exit(127);
  }
  // Set on both sides of the fork, so the group exists whichever process runs first.
  setpgid(pid, pid);
  close(in[0]);
  close(out[1]);
  close(err[1]);
  int toChild = in[1];
  fcntl(out[0], F_SETFL, O_NONBLOCK);
  fcntl(err[0], F_SETFL, O_NONBLOCK);

  ProgramResult result;
  size_t step = 0;
  size_t searchFrom = 0;
  bool outOpen = true, errOpen = true;
  while (outOpen || errOpen) {
    // Type every step whose text has arrived.
    while (step < steps.size()) {
      size_t at = result.out.find(steps[step].waitFor, searchFrom);
      if (at == std::string::npos) break;
      // The next search starts after this match, so one prompt cannot serve two steps: "Your
      // choice: " found at 100 moves it to 113.
      searchFrom = at + steps[step].waitFor.size();
      const std::string& keys = steps[step].keys;
      if (toChild >= 0 && write(toChild, keys.data(), keys.size()) < 0) {
        close(toChild);
        toChild = -1;
      }
      ++step;
    }
    if (step == steps.size() && toChild >= 0) {
      close(toChild);
      toChild = -1;
    }
    long long left = timeoutMs - MsSince(start);
    if (left <= 0) {
      kill(-pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // poll skips a negative descriptor and leaves its revents at 0.
    pollfd fds[2] = {{outOpen ? out[0] : -1, POLLIN, 0}, {errOpen ? err[0] : -1, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) < 0 && errno != EINTR)
      throw std::runtime_error("RunWithCaller: poll");
    // Any event counts, since a closed pipe may report POLLHUP without POLLIN.
    if (outOpen && fds[0].revents != 0) outOpen = Drain(out[0], result.out);
    if (errOpen && fds[1].revents != 0) errOpen = Drain(err[0], result.err);
  }
  if (toChild >= 0) close(toChild);
  close(out[0]);
  close(err[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // Death by signal follows the shell's convention: SIGKILL (9) gives 137.
  result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  result.elapsedMs = MsSince(start);
  return result;
}
