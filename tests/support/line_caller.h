// A program started on a caller's line the way a BBS connects a native door,
// and the caller at the far end of that line: a pty whose slave is the
// program's controlling terminal (as forkpty gives it), a connected socket
// inherited as a numbered descriptor (as DOOR32.SYS hands it over), or pipes.
// The program leads a session of its own, so whatever it leaves running
// can be found afterwards.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <optional>
#include <string>
#include <vector>

// The state letter ('R', 'S', 'T', 'Z', ...) and the session of process
// `pid`, from /proc/PID/stat. False when the process has gone (its stat
// file cannot be read, which may happen halfway).
bool ProcessState(pid_t pid, char& state, pid_t& session);

// True once `pid` has ended (a zombie or gone): its children have been handed
// to their new parent by then.
bool HasEnded(pid_t pid);

// Processes of session `session` still alive (zombies aside), after waiting
// up to `timeoutMs` for them to go.
std::vector<pid_t> ProcessesOfSession(pid_t session, int timeoutMs = 5000);

class LineCaller {
 public:
  enum class Kind { kPty, kSocket, kPipes };

  // Starts `program` (a bare name is looked up in BinDir()) in `cwd`. With
  // kSocket the program's end of the socket is descriptor `socketFd` and its
  // standard input and output are /dev/null, or both the socket when
  // `socketFd` is 0. Standard error is collected
  // apart from the line.
  LineCaller(Kind kind, const std::string& program, const std::vector<std::string>& args,
             const std::string& cwd, int socketFd = 5);
  ~LineCaller();  // anything still running of the program's session is killed
  LineCaller(const LineCaller&) = delete;
  LineCaller& operator=(const LineCaller&) = delete;

  // Waits (at most `timeoutMs`) until `text` has arrived after what the last
  // successful wait found. False on timeout or when the line ended first.
  bool WaitFor(const std::string& text, int timeoutMs = 15000);
  void Type(const std::string& keys);
  // The caller's end of the line is closed: the caller has hung up.
  void HangUp();
  // A signal to the program itself (not its group), as a BBS sends it.
  void Signal(int signo);
  // The program's exit status (128 + signal when a signal ended it), or
  // nothing when it is still running after `timeoutMs`.
  std::optional<int> WaitExit(int timeoutMs = 15000);
  // Processes of the program's session still alive (ProcessesOfSession).
  std::vector<pid_t> SessionLeft(int timeoutMs = 5000) {
    return ProcessesOfSession(pid_, timeoutMs);
  }

  // With a pty: the terminal modes its slave holds now.
  std::optional<struct termios> TerminalModes() const;

  pid_t pid() const { return pid_; }
  const std::string& output() const { return output_; }
  const std::string& errors() const { return errors_; }

 private:
  // Reads what the line and standard error hold, waiting at most `ms`.
  void Pump(int ms);

  pid_t pid_ = -1;
  std::string slaveName_;
  int line_ = -1;         // the caller's end (with pipes: the program's input)
  int pipesOutput_ = -1;  // with pipes: the program's output
  int err_ = -1;
  bool lineEnded_ = false;
  std::string output_;
  std::string errors_;
  size_t searchFrom_ = 0;
  std::optional<int> exitStatus_;
};
