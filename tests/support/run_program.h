// Running the real programs in tests: a temporary directory, real files, and
// the caller's bytes scripted over the standard streams.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <utility>
#include <vector>

struct ProgramResult {
  int exitCode = -1;  // the exit status, or 128 + signal number
  std::string out;    // everything the program wrote to standard output
  std::string err;    // everything it wrote to standard error
  bool timedOut = false;
  long long elapsedMs = 0;
};

// A program started with pipes on its standard streams, in a process group of
// its own (its id is the program's), so that a signal to the group reaches it
// and everything it starts. The three descriptors are the test's ends, all
// non-blocking and closed on exec.
struct StartedProgram {
  pid_t pid = -1;
  int in = -1;   // what the program reads
  int out = -1;  // what it writes to standard output
  int err = -1;  // and to standard error
};

// Starts `program` (a path, or a bare name looked up in BinDir()) with `args`
// in `cwd`. The program starts with the default action for SIGPIPE.
StartedProgram StartProgram(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd);

// Starts `program` as StartProgram does, writes `input` to its standard input and then closes it,
// and collects its output until it ends. A program still running after `timeoutMs` is killed and
// `timedOut` is set.
ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args,
                         const std::string& cwd, const std::string& input = "",
                         int timeoutMs = 10000);

// RunProgram under a file size limit of `limitBytes`: every write past it
// fails with EFBIG (after a short write up to it), in the program and in
// every program it starts, as on a disk that is full.
ProgramResult RunWithFileSizeLimit(size_t limitBytes, const std::string& program,
                                   const std::vector<std::string>& args, const std::string& cwd,
                                   const std::string& input = "", int timeoutMs = 10000);

// One step of a caller who answers what the screen shows: it waits until
// `waitFor` has reached the caller's line (after the previous step's text),
// then types `keys`, so that each key reaches the prompt it answers even
// when several programs take turns on the line.
struct CallerStep {
  CallerStep(std::string waitFor, std::string keys,
             std::function<void(pid_t processGroup)> then = nullptr)
      : waitFor(std::move(waitFor)), keys(std::move(keys)), then(std::move(then)) {}

  std::string waitFor;
  std::string keys;
  // Done once `waitFor` has arrived, before the keys go out, with the process
  // group of the program run (the group a BBS signals on a hang-up).
  std::function<void(pid_t processGroup)> then;
};

// Runs `program` as RunProgram does, with the caller's steps on its standard
// input; after the last step the caller's line is closed. A step whose text
// never comes ends the run at the timeout with `timedOut` set.
ProgramResult RunWithCaller(const std::string& program, const std::vector<std::string>& args,
                            const std::string& cwd, const std::vector<CallerStep>& steps,
                            int timeoutMs = 15000);

// The folder holding the built programs (build/bin).
std::string BinDir();

// strace's -E setting for the programs it traces: a sanitizer build's
// options kept, its leak check off, since LeakSanitizer cannot run under
// ptrace.
std::string SanitizerOptionsUnderPtrace();

// Installs the casino into the host game in `hostDir` with quillby from the
// installation package (build/package), as a sysop does; quillby's screen is
// in `out` ("Installation Complete!" when every file went into place).
ProgramResult InstallWithQuillby(const std::string& hostDir);

// A demo host game made in `hostDir` (wyrmhold --setup, from the folder
// above it) with the casino installed by InstallWithQuillby: what failed,
// with the programs' output, or empty when both went well.
std::string SetUpCasinoHost(const std::string& hostDir);

// Reads what a non-blocking pipe holds now into `into`; false once the pipe
// is at its end.
bool Drain(int fd, std::string& into);
// Closes `fd` unless it is -1 already, and sets it to -1.
void CloseFd(int& fd);

// A fresh directory under /tmp, removed with everything in it at the end.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Makes `dir` the working directory for as long as it lives, then goes back.
class ScopedWorkingDirectory {
 public:
  explicit ScopedWorkingDirectory(const std::string& dir);
  ~ScopedWorkingDirectory();
  ScopedWorkingDirectory(const ScopedWorkingDirectory&) = delete;
  ScopedWorkingDirectory& operator=(const ScopedWorkingDirectory&) = delete;

 private:
  std::string previous_;
};

// Sets an environment variable for the programs a test starts, for as long
// as it lives.
class ScopedEnvironment {
 public:
  ScopedEnvironment(const char* name, const char* value);
  ~ScopedEnvironment();
  ScopedEnvironment(const ScopedEnvironment&) = delete;
  ScopedEnvironment& operator=(const ScopedEnvironment&) = delete;

 private:
  const char* name_;
};

// The lines, each ended with CR LF, as the DOS-era files and the caller's
// line carry them.
std::string Crlf(const std::vector<std::string>& lines);

// The `width` low bytes of `value`, least significant first, as the record
// files store their integers.
std::string LittleEndian(int64_t value, size_t width);

std::string ReadFileBytes(const std::string& path);
void WriteFileBytes(const std::string& path, const std::string& bytes);
bool PathExists(const std::string& path);
// The names of the entries of a directory.
std::set<std::string> DirectoryEntries(const std::string& dir);
