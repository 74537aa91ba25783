#include "tests/support/run_program.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

namespace {

using SteadyClock = std::chrono::steady_clock;

long long MsSince(SteadyClock::time_point start) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count();
}

// Follows the shell's convention: exit 3 gives 3, death by SIGKILL gives 137.
int StatusToExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

[[noreturn]] void ExecChild(const std::string& path, char* const* argv, const std::string& cwd,
                            int in, int out, int err) {
  // Its own process group, so that a timeout ends the program and whatever it started.
  setpgid(0, 0);
  // The copies made by dup2 lose close-on-exec, while the original pipe ends vanish at exec.
  dup2(in, STDIN_FILENO);
  dup2(out, STDOUT_FILENO);
  dup2(err, STDERR_FILENO);
  // The test process ignores SIGPIPE; the program must start with the default.
  signal(SIGPIPE, SIG_DFL);
  if (!cwd.empty() && chdir(cwd.c_str()) != 0) {
    dprintf(STDERR_FILENO, "RunProgram: cannot enter %s: %s\n", cwd.c_str(), strerror(errno));
    _exit(127);
  }
  execv(path.c_str(), argv);
  dprintf(STDERR_FILENO, "RunProgram: cannot start %s: %s\n", path.c_str(), strerror(errno));
  _exit(127);
}

// Runs `program` with pipes on its standard streams. Before every wait,
// `type` sees everything the program has written so far and appends to
// `keys` what the caller types next; it returns true once nothing more will
// follow, and standard input is closed when the last key has gone.
ProgramResult RunTyping(
    const std::string& program, const std::vector<std::string>& args, const std::string& cwd,
    int timeoutMs,
    const std::function<bool(const std::string& out, std::string& keys, pid_t group)>& type) {
  signal(SIGPIPE, SIG_IGN);
  ProgramResult result;
  const SteadyClock::time_point start = SteadyClock::now();
  const StartedProgram started = StartProgram(program, args, cwd);
  const pid_t pid = started.pid;
  int toChild = started.in;
  int fromOut = started.out;
  int fromErr = started.err;

  std::string keys;
  // Counts the bytes of keys already sent, so a callback may append to keys but must not remove
  // what has gone.
  size_t written = 0;
  bool typingDone = false;
  int status = 0;
  bool exited = false;
  for (;;) {
    if (!typingDone) typingDone = type(result.out, keys, pid);
    // Closing standard input is how the program sees end of input. CloseFd leaves -1 behind, so
    // later passes do nothing here.
    if (typingDone && written == keys.size()) CloseFd(toChild);
    long long left = timeoutMs - MsSince(start);
    if (left <= 0) {
      // The negative pid reaches the whole process group, so children that stayed in it end too.
      kill(-pid, SIGKILL);
      result.timedOut = true;
      break;
    }
    // The exit is looked for only once both pipes have closed. A background child that inherited
    // one keeps the loop going after the program itself has ended, at most until the deadline.
    if (fromOut < 0 && fromErr < 0) {
      // Both output pipes are closed: wait for the end without spinning hard.
      pid_t r = waitpid(pid, &status, WNOHANG);
      if (r == pid) {
        exited = true;
        break;
      }
      poll(nullptr, 0, static_cast<int>(std::min<long long>(left, 5)));
      continue;
    }
    pollfd fds[3];
    int n = 0;
    // Each slot is the stream's place in fds, or -1 when it is not polled. With no keys pending,
    // output takes 0 and errors 1; with keys pending, they move to 1 and 2.
    int inSlot = -1, outSlot = -1, errSlot = -1;
    // Input is polled only while keys wait: an empty pipe is always writable and would make poll
    // return at once, again and again.
    if (toChild >= 0 && written < keys.size()) fds[inSlot = n++] = {toChild, POLLOUT, 0};
    if (fromOut >= 0) fds[outSlot = n++] = {fromOut, POLLIN, 0};
    if (fromErr >= 0) fds[errSlot = n++] = {fromErr, POLLIN, 0};
    int ready = poll(fds, static_cast<nfds_t>(n), static_cast<int>(left));
    if (ready < 0) {
      if (errno == EINTR) continue;
      throw std::runtime_error(std::string("RunProgram: poll: ") + strerror(errno));
    }
    if (inSlot >= 0 && fds[inSlot].revents != 0) {
      ssize_t w = write(toChild, keys.data() + written, keys.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      // Any other error, such as EPIPE when the program has closed its input, drops the remaining
      // keys but lets the run go on.
      if (w < 0 && errno != EAGAIN && errno != EINTR) CloseFd(toChild);
    }
    if (outSlot >= 0 && fds[outSlot].revents != 0 && !Drain(fromOut, result.out)) {
      CloseFd(fromOut);
    }
    if (errSlot >= 0 && fds[errSlot].revents != 0 && !Drain(fromErr, result.err)) {
      CloseFd(fromErr);
    }
  }
  CloseFd(toChild);
  CloseFd(fromOut);
  CloseFd(fromErr);
  // After a timeout the killed program still has to be reaped; this wait may block because SIGKILL
  // was already sent.
  if (!exited) {
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
  }
  result.exitCode = StatusToExitCode(status);
  result.elapsedMs = MsSince(start);
  return result;
}

}  // namespace

// The caller takes over the three descriptors and must close them and reap the pid.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd) {
  const std::string path =
      program.find('/') == std::string::npos ? BinDir() + "/" + program : program;
  // Everything the child needs is made before fork: a threaded test may fork.
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int inPipe[2], outPipe[2], errPipe[2];
  if (pipe2(inPipe, O_CLOEXEC) != 0 || pipe2(outPipe, O_CLOEXEC) != 0 ||
      pipe2(errPipe, O_CLOEXEC) != 0) {
    throw std::runtime_error(std::string("RunProgram: pipe: ") + strerror(errno));
  }
  pid_t pid = fork();
  if (pid < 0) throw std::runtime_error(std::string("RunProgram: fork: ") + strerror(errno));
  if (pid == 0) ExecChild(path, argv.data(), cwd, inPipe[0], outPipe[1], errPipe[1]);
  setpgid(pid, pid);  // also here, so the group exists before any kill

  // With these copies left open, the parent would never see the end of the program's output.
  close(inPipe[0]);
  close(outPipe[1]);
  close(errPipe[1]);
  StartedProgram started{pid, inPipe[1], outPipe[0], errPipe[0]};
  // Drain reads until EAGAIN and RunTyping may offer more keys than the pipe holds; either could
  // block for good on a blocking descriptor.
  for (int fd : {started.in, started.out, started.err})
    fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  return started;
}

std::string BinDir() {
  return EWC_BIN_DIR;
}

std::string SanitizerOptionsUnderPtrace() {
  const char* options = std::getenv("ASAN_OPTIONS");
  return std::string("ASAN_OPTIONS=") + (options ? std::string(options) + ":" : "") +
         "detect_leaks=0";
}

ProgramResult InstallWithQuillby(const std::string& hostDir) {
  const std::string package = BinDir() + "/../package";
  return RunProgram(package + "/quillby", {}, package, "I3" + hostDir + "\r4");
}

std::string SetUpCasinoHost(const std::string& hostDir) {
  const std::string above = std::filesystem::path(hostDir).parent_path();
  const ProgramResult setup = RunProgram("wyrmhold", {"--setup", hostDir}, above);
  if (setup.exitCode != 0)
    return "wyrmhold --setup ended with " + std::to_string(setup.exitCode) + ": " + setup.err;
  const ProgramResult install = InstallWithQuillby(hostDir);
  if (install.out.find("Installation Complete!") == std::string::npos)
    return "quillby did not install the casino: " + install.out;
  return "";
}

// Resetting to -1 makes a second call harmless, where closing the old number again could hit a
// descriptor opened since.
void CloseFd(int& fd) {
  if (fd >= 0) close(fd);
  fd = -1;
}

// True means the pipe is empty for now but still open; false means end of input or a read error,
// and the caller should close it.
bool Drain(int fd, std::string& into) {
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      into.append(buffer, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) return true;
    return false;
  }
}

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& input, int timeoutMs) {
  return RunTyping(program, args, cwd, timeoutMs,
                   [&](const std::string&, std::string& keys, pid_t) {
                     // Returning true at once means the callback is not called again and input
                     // closes after the last byte.
                     keys = input;
                     return true;
                   });
}

ProgramResult RunWithCaller(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<CallerStep>& steps,
                            int timeoutMs) {
  // Both live outside the callback, which captures them by reference, so progress lasts from one
  // call to the next.
  size_t step = 0;
  size_t searchFrom = 0;
  return RunTyping(program, args, cwd, timeoutMs,
                   [&](const std::string& out, std::string& keys, pid_t group) {
                     // Type every step whose text has arrived.
                     while (step < steps.size()) {
                       size_t at = out.find(steps[step].waitFor, searchFrom);
                       if (at == std::string::npos) break;
                       // The next search starts after this match. With "Name: Pass:" already
                       // received, the step for "Name:" moves searchFrom to 5, the one for "Pass:"
                       // moves it to 11, and both are typed in a single call.
                       searchFrom = at + steps[step].waitFor.size();
                       // Runs before this step's keys are queued, and holds up the reading of
                       // output until it returns.
                       if (steps[step].then) steps[step].then(group);
                       keys += steps[step].keys;
                       ++step;
                     }
                     return step == steps.size();
                   });
}

ProgramResult RunWithFileSizeLimit(size_t limitBytes, const std::string& program,
                                   const std::vector<std::string>& args, const std::string& cwd,
                                   const std::string& input, int timeoutMs) {
  // The bare name is resolved here because the helper starts it with execv, which searches no
  // path.
  std::vector<std::string> limited = {
      std::to_string(limitBytes),
      program.find('/') == std::string::npos ? BinDir() + "/" + program : program};
  limited.insert(limited.end(), args.begin(), args.end());
  return RunProgram(EWC_FILE_SIZE_LIMIT, limited, cwd, input, timeoutMs);
}

TempDir::TempDir() {
  // A writable array, since mkdtemp replaces the X's in place.
  char pattern[] = "/tmp/ewc-test-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    throw std::runtime_error(std::string("TempDir: mkdtemp: ") + strerror(errno));
  }
  path_ = pattern;
}

TempDir::~TempDir() {
  // A destructor must not throw, so a failed removal is passed over.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

// The working directory belongs to the whole process, so other threads see the change too; the old
// one is saved before the switch.
ScopedWorkingDirectory::ScopedWorkingDirectory(const std::string& dir)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(dir);
}

ScopedWorkingDirectory::~ScopedWorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

ScopedEnvironment::ScopedEnvironment(const char* name, const char* value) : name_(name) {
  setenv(name, value, 1);
}

ScopedEnvironment::~ScopedEnvironment() {
  // The variable ends up unset, whatever it held before.
  unsetenv(name_);
}

std::string Crlf(const std::vector<std::string>& lines) {
  std::string out;
  for (const std::string& line : lines) out += line + "\r\n";
  return out;
}

std::string LittleEndian(int64_t value, size_t width) {
  std::string out;
  // Lowest byte first: 258 in width 4 gives 02 01 00 00. Negative values keep their two's
  // complement bytes, and width must not exceed 8, the size of the value.
  for (size_t i = 0; i < width; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

std::string ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  // A file that cannot be opened reads the same as an empty one; PathExists tells them apart.
  if (!in) return "";
  std::ostringstream contents;
  contents << in.rdbuf();
  return contents.str();
}

void WriteFileBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("WriteFileBytes: cannot write " + path);
}

bool PathExists(const std::string& path) {
  std::error_code ignored;
  // The link itself is examined, not its target, so a dangling symbolic link counts as existing.
  return std::filesystem::exists(std::filesystem::symlink_status(path, ignored));
}

std::set<std::string> DirectoryEntries(const std::string& dir) {
  std::set<std::string> names;
  // Lists one level only, subdirectories included by name, and throws when the directory cannot be
  // opened.
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}
