#include "sysop/check.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/file_names.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "shared/settlement_journal.h"
#include "sysop/casino_state.h"
#include "sysop/command_line.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/odds.h"

namespace {

// What check found: each problem a line with its remedy.
struct Findings {
  std::vector<std::string> problems;
  void Add(const std::string& problem) {
    problems.push_back(problem);
    Problem(problem);
  }
};

// What a program writes on standard output, its first 4096 bytes; nothing
// when it cannot run or does not end well. Started directly, never through a
// shell, with its input and errors on /dev/null.
std::optional<std::string> OutputOf(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; out.size() < 4096 && (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

// The first line a program writes for --version; empty when it cannot run.
std::string VersionOf(const std::string& program) {
  const std::optional<std::string> out = OutputOf({program, "--version"});
  return out ? out->substr(0, out->find('\n')) : "";
}

// A user's ids and groups, as id(1) gives them: quillby is linked
// statically, where the C library cannot load the system's user databases.
struct UserIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

std::optional<UserIds> UserNamed(const std::string& name) {
  const auto numbers = [&name](const char* option) {
    std::vector<long> values;
    const std::optional<std::string> out = OutputOf({"/usr/bin/id", option, "--", name});
    if (!out) return values;
    long value = -1;
    for (char c : *out) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (value >= 0) {
        values.push_back(value);
        value = -1;
      }
    }
    return values;
  };
  const std::vector<long> uid = numbers("-u"), gid = numbers("-g"), groups = numbers("-G");
  if (uid.size() != 1 || gid.size() != 1) return std::nullopt;
  UserIds ids{static_cast<uid_t>(uid[0]), static_cast<gid_t>(gid[0]), {}};
  for (long group : groups) ids.groups.push_back(static_cast<gid_t>(group));
  return ids;
}

// Whether the user may have the accesses in `mode` (R_OK, W_OK, X_OK) to
// `path`, asked in a child that takes on the user's identity and groups.
bool UserMay(const UserIds& user, const std::string& path, int mode) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
        setuid(user.uid) != 0)
      _exit(2);
    _exit(access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CheckHostFiles(const std::string& hostDir, Findings& findings) {
  const std::string players = ResolvePath(JoinPath(hostDir, kHostPlayerFile));
  struct stat st;
  if (stat(players.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    findings.Add(NotTheHostDirectory(hostDir));
  } else if (st.st_size == 0 || st.st_size % host_player_layout::kSize != 0) {
    findings.Add(players + " is " + IntText(st.st_size) + " bytes, not whole records of " +
                 IntText(static_cast<int>(host_player_layout::kSize)) +
                 ": restore it from the host game's backup");
  }
  const std::string list = ResolvePath(JoinPath(hostDir, kAddOnListFile));
  int entries = 0;
  try {
    entries = CasinoListEntries(ReadTextLines(list));
  } catch (const FileError& error) {
    if (error.errnum() != ENOENT) findings.Add(FailureLine(error));
  }
  if (entries != 1)
    findings.Add(list + " lists the casino " + IntText(entries) + " times: run quillby remove " +
                 hostDir + ", then quillby install " + hostDir);
}

void CheckBatchFile(const CasinoConfig& config, Findings& findings) {
  const std::string path = ResolvePath(JoinPath(config.hostDir, kBatchFile));
  const std::vector<std::string> expected = BatchFileLines(config);
  try {
    if (ReadTextLines(path) != expected)
      findings.Add(path + " does not run the casino in " + config.casinoDir +
                   ": run quillby install " + config.hostDir + " to write it again");
  } catch (const FileError& error) {
    findings.Add(FailureLine(error) + "; quillby install " + config.hostDir + " writes it");
  }
}

void CheckPrograms(const std::string& hostDir, const std::string& casinoDir, Findings& findings) {
  const std::string version = VersionOf("/proc/self/exe");
  const std::string ours = version.substr(version.rfind(' ') + 1);
  for (const auto& [name, dir] :
       std::vector<std::pair<std::string, std::string>>{{"vexmoor", casinoDir},
                                                        {"tarnlip", casinoDir},
                                                        {"pelvan", casinoDir},
                                                        {"quillby", casinoDir},
                                                        {"zendel", hostDir}}) {
    const std::string path = ResolvePath(JoinPath(dir, name));
    const std::string remedy = ": run quillby upgrade " + hostDir;
    if (!IsFile(path)) {
      findings.Add(path + " is missing" + remedy);
    } else if (access(path.c_str(), X_OK) != 0) {
      findings.Add(path + " is not executable" + remedy);
    } else {
      const std::string theirs = VersionOf(path);
      if (theirs != name + " (Ember Wyvern Casino) " + ours)
        findings.Add(path + " is " +
                     (theirs.empty() ? "not a program of this casino"
                                     : "version " + theirs.substr(theirs.rfind(' ') + 1)) +
                     ", not quillby's " + ours + remedy);
    }
  }
}

// The options file against the editor's ranges, and its table's return.
std::string CheckOptions(const std::string& casinoDir, Findings& findings) {
  const std::string path = ResolvePath(JoinPath(casinoDir, kGameOptionsFile));
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    findings.Add(path + " is missing: run quillby in " + casinoDir +
                 " and set the game options (S)");
    return "";
  }
  if (st.st_size < static_cast<off_t>(game_options_layout::kSize)) {
    findings.Add(path + " is " + IntText(st.st_size) + " bytes, not a 36-byte options record: " +
                 "set the game options again with quillby (S) in " + casinoDir);
    return "";
  }
  GameOptions options;
  try {
    const RecordFile file(path, game_options_layout::kSize, RecordFile::Open::ExistingOnly);
    options = ReadGameOptions(file);
  } catch (const FileError& error) {
    findings.Add(FailureLine(error));
    return "";
  }
  // The casino plays any table that pays every hand something and has no
  // negative limit; the shipped one lies below the editor's ranges on purpose.
  const bool pays = options.payTwoPair > 0 && options.payThreeOfKind > 0 &&
                    options.payStraight > 0 && options.payFlush > 0 && options.payFullHouse > 0 &&
                    options.payFourOfKind > 0 && options.payStraightFlush > 0 &&
                    options.payRoyalFlush > 0 && options.minWinningPair >= 2 &&
                    options.minWinningPair <= 14;
  if (!pays || options.baseBetLimit < 0 || options.baseWinLimit < 0 || options.dailyMinutes < 0) {
    findings.Add(path +
                 " holds a pay table or limits the casino cannot play by: open them with "
                 "quillby (S) in " +
                 casinoDir + ", which brings them into range, and save");
    return "";
  }
  return ReturnText(DrawPokerOdds(options));
}

void CheckUser(const std::string& userName, const CasinoConfig& config, Findings& findings) {
  const std::optional<UserIds> found = UserNamed(userName);
  if (!found) {
    findings.Add("there is no user " + userName + ": name the user the BBS runs its doors as");
    return;
  }
  const UserIds& user = *found;
  const std::string& host = config.hostDir;
  const std::string& casino = config.casinoDir;
  struct Need {
    std::string path;
    int mode;
    const char* what;
  };
  std::vector<Need> needs = {
      {host, R_OK | W_OK | X_OK, "read, write and enter"},
      {casino, R_OK | W_OK | X_OK, "read, write and enter"},
      {JoinPath(host, kHostPlayerFile), R_OK | W_OK, "read and write"},
      {JoinPath(host, kBatchFile), R_OK, "read"},
      {JoinPath(casino, kCasinoConfigFile), R_OK, "read"},
      {JoinPath(casino, kGameOptionsFile), R_OK, "read"},
      {JoinPath(casino, kEntranceArtFile), R_OK, "read"},
  };
  for (const char* program : {"vexmoor", "tarnlip", "pelvan"})
    needs.push_back({JoinPath(casino, program), R_OK | X_OK, "run"});
  needs.push_back({JoinPath(host, "zendel"), R_OK | X_OK, "run"});
  // The files the visits share, once they are there.
  for (const std::string& shared :
       {JoinPath(casino, kCasinoPlayerFile), JoinPath(casino, kVisitLogFile),
        JoinPath(host, kNewsLogFile)}) {
    const std::string path = ResolvePath(shared);
    if (access(path.c_str(), F_OK) == 0) needs.push_back({path, R_OK | W_OK, "read and write"});
  }
  for (const Need& need : needs) {
    const std::string path = ResolvePath(need.path);
    if (access(path.c_str(), F_OK) != 0) continue;  // reported as missing elsewhere
    if (!UserMay(user, path, need.mode))
      findings.Add(userName + " cannot " + need.what + " " + path + ": give the BBS's user " +
                   "access (chown or chgrp it to the BBS's group, chmod g+rw)");
  }
}

// What a journal no launcher holds still owes, for check's line.
std::string OwedText(const std::optional<SettlementJournal>& journal) {
  if (!journal) return "its journal reads again (it does not read now)";
  if (journal->stage == SettlementJournal::Stage::kOpen)
    return "the visit that ended without its settlement is put back";
  if (!journal->goldBack) return std::string("its gold is back in ") + kHostPlayerFile;
  return "its day total and news are posted";
}

void CheckJournals(const std::string& casinoDir, Findings& findings) {
  try {
    for (const OpenVisit& visit : OpenVisits(casinoDir)) {
      if (visit.locked || visit.journalFile.empty()) continue;  // a visit in progress
      const std::string who = visit.journal
                                  ? "host player " + IntText(visit.journal->hostPlayerNumber) +
                                        " (\"" + RecordName(visit.record) + "\", node " +
                                        IntText(visit.journal->nodeNumber) + ")"
                                  : "the character of record " + IntText(visit.recordNumber);
      findings.Add(visit.journalFile + " is still open: " + who +
                   " is kept out of the casino until " + OwedText(visit.journal) +
                   "; it is finished at that character's next visit (tarnlip's report on "
                   "standard error says what stops it)");
    }
  } catch (const FileError& error) {
    findings.Add(FailureLine(error));
  }
}

// Per-node files that would stop a visit, leftovers of a stopped
// installation, and anything writable by others.
void CheckFolderEntries(const std::string& dir, bool casino, Findings& findings) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWOTH))
    findings.Add(dir + " is writable by others: chmod o-w " + dir);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) names.push_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = JoinPath(dir, name);
    if (lstat(path.c_str(), &st) != 0) continue;
    const std::string upper = UpperText(name);
    const bool perNode = casino && (upper.starts_with(UpperText(kExchangeFilePrefix)) ||
                                    upper.starts_with(UpperText(kDropFileCopyPrefix)));
    if (name.ends_with(".quillby-new")) {
      findings.Add(path + " is left from a stopped installation: remove it");
    } else if (perNode && !S_ISREG(st.st_mode)) {
      findings.Add(path + " is not a file, and the node's visits cannot write it: remove it");
    } else if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWOTH)) {
      findings.Add(path + " is writable by others: chmod o-w " + path);
    }
  }
}

}  // namespace

int CheckCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {"--user"}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireDirectory(hostDir);
  Findings findings;
  CheckHostFiles(hostDir, findings);
  const std::string casinoDir = CasinoDirOf(hostDir);
  std::string tableReturn;
  if (!CasinoInstalled(hostDir)) {
    findings.Add(NoInstalledCasino(hostDir));
  } else {
    CasinoConfig config;
    try {
      config = ReadCasinoConfig(ResolvePath(JoinPath(casinoDir, kCasinoConfigFile)));
      if (config.hostDir != hostDir || config.casinoDir != casinoDir)
        findings.Add(JoinPath(casinoDir, kCasinoConfigFile) + " names " + config.hostDir + " and " +
                     config.casinoDir + ", not " + hostDir + " and " + casinoDir +
                     ": run quillby install " + hostDir);
    } catch (const FileError& error) {
      findings.Add(FailureLine(error) + "; quillby install " + hostDir + " writes it again");
    }
    config.hostDir = hostDir;
    config.casinoDir = casinoDir;
    CheckBatchFile(config, findings);
    CheckPrograms(hostDir, casinoDir, findings);
    tableReturn = CheckOptions(casinoDir, findings);
    if (words.options.count("--user")) CheckUser(words.options.at("--user"), config, findings);
    CheckJournals(casinoDir, findings);
    CheckFolderEntries(casinoDir, true, findings);
  }
  CheckFolderEntries(hostDir, false, findings);
  if (!findings.problems.empty()) {
    Problem(IntText(static_cast<int>(findings.problems.size())) + " problem" +
            (findings.problems.size() == 1 ? "" : "s") + " found in " + hostDir + ".");
    return 1;
  }
  Say("The casino in " + hostDir + " is ready for callers (the Draw Poker table returns " +
      tableReturn + ").");
  return 0;
}
