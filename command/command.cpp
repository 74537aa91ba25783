#include "command/command.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"

extern char** environ;

namespace {

// A batch file that starts itself would otherwise recurse until the stack
// runs out; DOS gave up at a similar depth.
constexpr int kMaxBatchDepth = 16;

// Where one command's standard streams go. A redirection on a batch file's
// line holds for every command inside it.
struct Redirection {
  bool outputToNull = false;
  bool inputFromNull = false;
};

struct ParsedLine {
  std::vector<std::string> words;
  Redirection redirection;
};

int RunLine(std::string_view line, Redirection outer, const CommandOptions& options, int depth);

std::vector<std::string> SplitAtBlanks(std::string_view line) {
  std::vector<std::string> words;
  std::string current;
  for (char c : line) {
    if (c == ' ' || c == '\t' || c == '\r' || c == '\n') {
      if (!current.empty()) words.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!current.empty()) words.push_back(current);
  return words;
}

ParsedLine ParseLine(std::string_view line, Redirection outer) {
  ParsedLine parsed;
  parsed.redirection = outer;
  std::vector<std::string> words = SplitAtBlanks(line);
  for (size_t i = 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    bool nextIsNul = i + 1 < words.size() && SameIgnoringCase(words[i + 1], "nul");
    if (SameIgnoringCase(w, ">nul")) {
      parsed.redirection.outputToNull = true;
    } else if (w == ">" && nextIsNul) {
      parsed.redirection.outputToNull = true;
      ++i;
    } else if (SameIgnoringCase(w, "<nul")) {
      parsed.redirection.inputFromNull = true;
    } else if (w == "<" && nextIsNul) {
      parsed.redirection.inputFromNull = true;
      ++i;
    } else {
      parsed.words.push_back(w);
    }
  }
  // "@" in front of a command only stops DOS echoing it; nothing is echoed here.
  if (!parsed.words.empty() && parsed.words[0][0] == '@') {
    parsed.words[0].erase(0, 1);
    if (parsed.words[0].empty()) parsed.words.erase(parsed.words.begin());
  }
  return parsed;
}

bool EndsWithIgnoringCase(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() &&
         SameIgnoringCase(text.substr(text.size() - suffix.size()), suffix);
}

bool IsBatchFile(std::string_view path) {
  return EndsWithIgnoringCase(path, ".bat");
}

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool IsDirectory(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A batch file needs only to be readable; anything else must be executable.
bool IsRunnable(const std::string& path) {
  return IsRegularFile(path) && (IsBatchFile(path) || access(path.c_str(), X_OK) == 0);
}

// The names a typed program name may stand for, in the order they are tried.
std::vector<std::string> CandidateNames(const std::string& name) {
  std::vector<std::string> names{name};
  // "x.bat" may also be typed for a Linux program x, as "x.exe" may.
  std::string stripped =
      IsBatchFile(name) ? name.substr(0, name.size() - 4) : WithoutProgramSuffix(name);
  if (!stripped.empty()) {
    names.push_back(stripped);
  } else if (BaseName(name).find('.') == std::string::npos) {
    names.push_back(name + ".bat");
  }
  return names;
}

// The candidate found in one folder ("" for the working directory): every
// candidate by its direct spellings before the folder is read.
std::optional<std::string> FindInFolder(const std::string& folder,
                                        const std::vector<std::string>& names) {
  for (bool readFolder : {false, true}) {
    for (const std::string& candidate : names) {
      const std::string spelled = JoinPath(folder, candidate);
      std::optional<std::string> path = readFolder ? ResolvePath(spelled) : FindDirectly(spelled);
      if (path && IsRunnable(*path)) return path;
    }
  }
  return std::nullopt;
}

// The file a typed program name means: the working directory first (case-blind),
// then every folder of the search path. A name with a separator is a path and
// is not searched for.
std::optional<std::string> FindProgram(const std::string& name) {
  const std::vector<std::string> names = CandidateNames(name);
  if (std::optional<std::string> path = FindInFolder("", names)) {
    return path->find('/') == std::string::npos ? "./" + *path : *path;
  }
  if (name.find_first_of("/\\") != std::string::npos) return std::nullopt;
  const char* searchPath = std::getenv("PATH");
  std::string folders = searchPath != nullptr ? searchPath : "/usr/local/bin:/usr/bin:/bin";
  size_t start = 0;
  while (start <= folders.size()) {
    size_t end = folders.find(':', start);
    if (end == std::string::npos) end = folders.size();
    std::string folder = folders.substr(start, end - start);
    start = end + 1;
    if (folder.empty()) continue;  // the working directory, already searched
    if (std::optional<std::string> path = FindInFolder(folder, names)) return path;
  }
  return std::nullopt;
}

// A built-in command's own message: where its standard output would go, but
// kept off the caller's line, which is standard output in a door.
void BuiltInMessage(const Redirection& redirection, const std::string& text) {
  if (!redirection.outputToNull) std::fprintf(stderr, "%s\n", text.c_str());
}

// Copies the bytes and the mode; 0 or the error number of the first failure.
// The target is rewritten in place: what it held beyond the copy is cut off
// at the end (a copy that fails leaves what landed of it).
int CopyContents(const std::string& from, const std::string& to, mode_t mode) {
  int in = open(from.c_str(), O_RDONLY | O_CLOEXEC);
  if (in < 0) return errno;
  int out = open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, mode);
  if (out < 0) {
    int error = errno;
    close(in);
    return error;
  }
  int error = 0;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(in, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) error = errno;
    if (n <= 0) break;
    if (!WriteAll(out, std::string_view(buffer, static_cast<size_t>(n)))) {
      error = errno;
      break;
    }
  }
  if (!CutAtOffset(out) && error == 0) error = errno;
  // A file that existed would keep its old mode; a copied program must stay
  // runnable. Only its owner may change the mode, so it is changed only when
  // it differs: another account may copy onto a file its group may write.
  struct stat outStat;
  if (fstat(out, &outStat) != 0 || (outStat.st_mode & 0777) != mode) {
    if (fchmod(out, mode) != 0 && error == 0) error = errno;
  }
  if (close(out) != 0 && error == 0) error = errno;
  close(in);
  return error;
}

// copy A B: B may be a folder, which receives A under A's real name. The Linux
// programs have no suffix, so "vexmoor.exe" copies the program `vexmoor`.
int Copy(const std::vector<std::string>& args, const Redirection& redirection) {
  if (args.size() != 2) {
    BuiltInMessage(redirection, "copy: a source and a destination are needed");
    return 1;
  }
  // "vexmoor.exe" is the program vexmoor: the suffix-less name is tried
  // directly before the directory is read for the name as given.
  std::string source = FindDirectly(args[0]).value_or("");
  std::string stripped = WithoutProgramSuffix(args[0]);
  if (!IsRegularFile(source) && !stripped.empty()) source = FindDirectly(stripped).value_or("");
  if (!IsRegularFile(source)) source = ResolvePath(args[0]);
  if (!IsRegularFile(source) && !stripped.empty()) source = ResolvePath(stripped);
  struct stat sourceStat;
  if (stat(source.c_str(), &sourceStat) != 0 || !S_ISREG(sourceStat.st_mode)) {
    BuiltInMessage(redirection, "File not found - " + args[0]);
    return 1;
  }
  std::string target = ResolvePath(args[1]);
  if (IsDirectory(target)) {
    target = ResolvePath(JoinPath(target, BaseName(source)));
  } else if (args[1].find_last_of("/\\") == args[1].size() - 1) {
    BuiltInMessage(redirection, "Invalid directory - " + args[1]);
    return 1;
  }
  struct stat targetStat;
  if (stat(target.c_str(), &targetStat) == 0 && targetStat.st_dev == sourceStat.st_dev &&
      targetStat.st_ino == sourceStat.st_ino) {
    BuiltInMessage(redirection, "File cannot be copied onto itself - " + args[0]);
    return 1;
  }
  // Never writable by others, whatever the source allowed.
  const mode_t mode = sourceStat.st_mode & 0777 & ~static_cast<mode_t>(S_IWOTH);
  if (int error = CopyContents(source, target, mode); error != 0) {
    if (error == ELOOP) {
      // Not hidden by ">nul": someone put a link where the copy goes.
      std::fprintf(stderr, "Cannot copy %s to %s: a symbolic link is in its place; not followed\n",
                   args[0].c_str(), args[1].c_str());
      return 1;
    }
    BuiltInMessage(redirection,
                   "Cannot copy " + args[0] + " to " + args[1] + ": " + std::strerror(error));
    return 1;
  }
  return 0;
}

int ChangeDirectory(const std::vector<std::string>& args, const Redirection& redirection) {
  if (args.empty()) return 0;
  std::string folder = ResolvePath(args[0]);
  if (chdir(folder.c_str()) != 0) {
    BuiltInMessage(redirection, "Invalid directory - " + args[0]);
    return 1;
  }
  return 0;
}

// %0 to %9 replaced by the batch file's arguments (missing ones empty), %% by %.
std::string ReplaceParameters(const std::string& line, const std::vector<std::string>& params) {
  std::string out;
  for (size_t i = 0; i < line.size(); ++i) {
    char next = i + 1 < line.size() ? line[i + 1] : '\0';
    if (line[i] == '%' && next >= '0' && next <= '9') {
      size_t n = static_cast<size_t>(next - '0');
      if (n < params.size()) out += params[n];
      ++i;
    } else if (line[i] == '%' && next == '%') {
      out += '%';
      ++i;
    } else {
      out += line[i];
    }
  }
  return out;
}

bool IsRemark(const std::string& line) {
  size_t start = line.find_first_not_of(" \t@");
  if (start == std::string::npos) return true;  // blank
  std::string_view rest = std::string_view(line).substr(start);
  if (rest.substr(0, 2) == "::") return true;
  return rest.size() >= 3 && SameIgnoringCase(rest.substr(0, 3), "rem") &&
         (rest.size() == 3 || rest[3] == ' ' || rest[3] == '\t');
}

bool IsBuiltIn(std::string_view name) {
  for (std::string_view builtIn : {"echo", "rem", "copy", "cd", "chdir"})
    if (SameIgnoringCase(name, builtIn)) return true;
  return false;
}

// True when the line runs a program or a batch file rather than a built-in.
bool StartsAProgram(const std::string& line) {
  std::vector<std::string> words = ParseLine(line, Redirection{}).words;
  return !words.empty() && !IsBuiltIn(words[0]);
}

// Runs the batch file line by line; params[0] is the name it was started by.
int RunBatch(const std::string& path, const std::vector<std::string>& params,
             const Redirection& redirection, const CommandOptions& options, int depth) {
  if (depth >= kMaxBatchDepth) {
    std::fprintf(stderr, "Batch files nested too deeply: %s\n", params[0].c_str());
    return -1;
  }
  std::vector<std::string> lines;
  try {
    lines = ReadTextLines(path);
  } catch (const FileError& e) {
    std::fprintf(stderr, "%s\n", e.what());
    return -1;
  }
  int result = 0;
  for (const std::string& line : lines) {
    if (IsRemark(line)) continue;
    std::string expanded = ReplaceParameters(line, params);
    int status = RunLine(expanded, redirection, options, depth + 1);
    // A program that failed says how the batch went; a later one that ends
    // well (the tidy-up after a door) does not hide it.
    if (status != 0 && StartsAProgram(expanded)) result = status;
  }
  return result;
}

// The environment a child starts with: this program's, with the parent's
// process id in kParentVariable (in place of any value it held).
std::vector<std::string> ChildEnvironment(pid_t parent) {
  std::vector<std::string> entries;
  const std::string prefix = std::string(kParentVariable) + "=";
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::string_view(*e).substr(0, prefix.size()) != prefix) entries.push_back(*e);
  }
  entries.push_back(prefix + std::to_string(parent));
  return entries;
}

// The start gate for tests (kStartGateVariable = "PROGRAM:FOLDER"): the
// folder when the program being started is PROGRAM, else empty.
std::string StartGateFolder(const std::string& path) {
  const char* gate = std::getenv(kStartGateVariable);
  if (gate == nullptr) return {};
  std::string_view text(gate);
  size_t colon = text.find(':');
  if (colon == std::string_view::npos || text.substr(0, colon) != BaseName(path)) return {};
  return std::string(text.substr(colon + 1));
}

// What the child needs of the start gate, prepared before the fork.
struct StartGate {
  std::string startedPath;
  std::string goPath;
  std::string parentText;
};

// In the child between fork and exec (async-signal-safe calls only): writes
// "PARENT CHILD\n" (the process ids) into FOLDER/started, then waits until
// FOLDER/go is opened.
void PassStartGate(const StartGate& gate) {
  char text[32];
  size_t length = 0;
  for (pid_t id = getpid(); id > 0; id /= 10) text[length++] = static_cast<char>('0' + id % 10);
  for (size_t i = 0; i < length / 2; ++i) std::swap(text[i], text[length - 1 - i]);
  text[length++] = '\n';
  int started = open(gate.startedPath.c_str(), O_WRONLY | O_CLOEXEC);
  if (started >= 0) {
    ssize_t ignored = write(started, gate.parentText.data(), gate.parentText.size());
    ignored = write(started, text, length);
    (void)ignored;
    close(started);
  }
  int go = open(gate.goPath.c_str(), O_RDONLY | O_CLOEXEC);
  if (go >= 0) close(go);
}

// What the child's side of the fork is given, all of it prepared before.
struct ChildStart {
  const char* path;
  char* const* argv;
  char* const* envp;
  Redirection redirection;
  bool shielded;
  pid_t parent;
  sigset_t mask;  // the mask the program starts with
  int report;     // where an error number goes when the exec cannot happen
  const StartGate* gate;
};

// Ends the child that could not become its program, telling the parent why.
[[noreturn]] void FailStart(int report, int error) {
  ssize_t ignored = write(report, &error, sizeof error);
  (void)ignored;
  _exit(127);
}

// The child's side of the fork: streams, signals, the parent-death signal and
// the check that the parent is still there, then the program.
[[noreturn]] void BecomeProgram(const ChildStart& start) {
  auto fail = [&start](int error) { FailStart(start.report, error); };
  // Every signal at its default while all are still blocked (the parent
  // blocked them before the fork), so none reaches this program's handlers.
  struct sigaction byDefault {};
  byDefault.sa_handler = SIG_DFL;
  sigemptyset(&byDefault.sa_mask);
  for (int s = 1; s < NSIG; ++s) {
    if (s != SIGKILL && s != SIGSTOP) sigaction(s, &byDefault, nullptr);
  }
  if (start.shielded && setpgid(0, 0) != 0) fail(errno);
  if (start.redirection.outputToNull || start.redirection.inputFromNull) {
    int null = open("/dev/null", O_RDWR);
    if (null < 0) fail(errno);
    if (start.redirection.outputToNull && dup2(null, STDOUT_FILENO) < 0) fail(errno);
    if (start.redirection.inputFromNull && dup2(null, STDIN_FILENO) < 0) fail(errno);
    if (null > STDERR_FILENO) close(null);
  }
  if (start.gate != nullptr) PassStartGate(*start.gate);
  if (!start.shielded) {
    // The kernel sends SIGHUP when the parent goes from now on; a parent
    // that went before shows as another parent process id. Either way the
    // program never plays on the caller's line beside whoever took it over.
    // Shielded work goes on: it must finish once begun.
    if (prctl(PR_SET_PDEATHSIG, SIGHUP) != 0) fail(errno);
    if (getppid() != start.parent) _exit(128 + SIGHUP);
  }
  sigprocmask(SIG_SETMASK, &start.mask, nullptr);
  execve(start.path, start.argv, start.envp);
  FailStart(start.report, errno);
}

int StartProgram(const std::string& path, const std::vector<std::string>& words,
                 const Redirection& redirection, const CommandOptions& options) {
  std::vector<char*> argv;
  argv.push_back(const_cast<char*>(path.c_str()));
  for (size_t i = 1; i < words.size(); ++i) argv.push_back(const_cast<char*>(words[i].c_str()));
  argv.push_back(nullptr);
  const pid_t parent = getpid();
  std::vector<std::string> environment = ChildEnvironment(parent);
  std::vector<char*> envp;
  for (std::string& entry : environment) envp.push_back(entry.data());
  envp.push_back(nullptr);
  const std::string gateFolder = StartGateFolder(path);
  const StartGate gate{gateFolder + "/started", gateFolder + "/go", std::to_string(parent) + " "};

  ChildStart start{path.c_str(),
                   argv.data(),
                   envp.data(),
                   redirection,
                   options.shielded,
                   parent,
                   {},
                   -1,
                   gateFolder.empty() ? nullptr : &gate};
  // The child starts with no signal blocked, or with the hang-up signals
  // blocked when shielded: blocked rather than ignored, the program's own
  // handling stays as it is, and what arrives is simply never delivered.
  sigemptyset(&start.mask);
  if (options.shielded) {
    for (int s : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGTSTP, SIGTTIN, SIGTTOU}) {
      sigaddset(&start.mask, s);
    }
  }
  int report[2];
  if (pipe2(report, O_CLOEXEC) != 0) {
    std::fprintf(stderr, "Cannot run %s: %s\n", words[0].c_str(), std::strerror(errno));
    return -1;
  }
  start.report = report[1];
  // Whatever this program has buffered goes out before the child writes.
  std::fflush(nullptr);
  sigset_t all, before;
  sigfillset(&all);
  sigprocmask(SIG_SETMASK, &all, &before);
  pid_t pid = fork();
  if (pid == 0) BecomeProgram(start);
  int forkError = errno;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  close(report[1]);
  if (pid < 0) {
    close(report[0]);
    std::fprintf(stderr, "Cannot run %s: %s\n", words[0].c_str(), std::strerror(forkError));
    return -1;
  }
  int childError = 0;
  ssize_t got;
  while ((got = read(report[0], &childError, sizeof childError)) < 0 && errno == EINTR) {
  }
  close(report[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR) return -1;
  }
  if (got == static_cast<ssize_t>(sizeof childError)) {
    std::fprintf(stderr, "Cannot run %s: %s\n", words[0].c_str(), std::strerror(childError));
    return -1;
  }
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

int RunLine(std::string_view line, Redirection outer, const CommandOptions& options, int depth) {
  ParsedLine parsed = ParseLine(line, outer);
  std::vector<std::string>& words = parsed.words;
  if (words.empty()) return 0;
  const std::string& name = words[0];
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (SameIgnoringCase(name, "echo") || SameIgnoringCase(name, "rem")) return 0;
  if (SameIgnoringCase(name, "copy")) return Copy(args, parsed.redirection);
  if (SameIgnoringCase(name, "cd") || SameIgnoringCase(name, "chdir")) {
    return ChangeDirectory(args, parsed.redirection);
  }
  if (SameIgnoringCase(name, "call")) {
    std::string rest;
    for (const std::string& a : args) rest += a + " ";
    return RunLine(rest, parsed.redirection, options, depth);
  }
  std::optional<std::string> program = FindProgram(name);
  if (!program) {
    std::fprintf(stderr, "Bad command or file name: %s\n", name.c_str());
    return -1;
  }
  if (IsBatchFile(*program)) return RunBatch(*program, words, parsed.redirection, options, depth);
  return StartProgram(*program, words, parsed.redirection, options);
}

}  // namespace

std::string WithoutProgramSuffix(std::string_view name) {
  for (std::string_view suffix : {".exe", ".com"}) {
    if (EndsWithIgnoringCase(name, suffix) && name.size() > suffix.size()) {
      return std::string(name.substr(0, name.size() - suffix.size()));
    }
  }
  return {};
}

int RunCommand(std::string_view commandLine, const CommandOptions& options) {
  return RunLine(commandLine, Redirection{}, options, 0);
}

CommandParts ParseCommandLine(std::string_view line) {
  ParsedLine parsed = ParseLine(line, Redirection{});
  return CommandParts{parsed.words, parsed.redirection.outputToNull,
                      parsed.redirection.inputFromNull};
}

std::optional<std::string> BatchCommand(std::string_view line,
                                        const std::vector<std::string>& params) {
  std::string text(line);
  if (IsRemark(text)) return std::nullopt;
  return ReplaceParameters(text, params);
}
