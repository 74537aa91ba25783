// The crash-state explorer: what a power cut at any moment of a visit can
// leave on the disk, and whether the character's next visit makes it whole.
//
// 1. A visit that plays a hand of Blackjack and leaves is run with the real
//    launcher, casino and bridge under strace, which records every write,
//    pwrite, truncation, creation, removal, rename and sync of the files of
//    the host and the casino, in order.
// 2. At every point of that record a power cut may strike. What the disk
//    then holds: for every file, what was synced plus a prefix of the writes
//    made to it since (each file on its own: the kernel writes files back
//    in any order); every entry created or removed in a directory since the
//    directory was last synced there or not (again as a prefix, per name).
//    The files the settlement stands on are varied so (CASINO.PLY, the
//    journals, player.dat, lognow.txt, ewcasino.log); the others, which no
//    settlement reads back, are taken as written.
// 3. Each distinct state is built on disk from the visit's starting files,
//    the next visit of the character runs on it with the real programs, and
//    then the host's gold and bank are the visit's before or its after; the
//    day total, the news and the visit's log line show the visit exactly
//    when the gold does, once; no record file is torn; no journal is left;
//    and the character was not kept out.
//
// The suite runs a bounded sample of the states (EWC_CRASH_STATES, default
// 160; "all" for every one); EWC_CRASH_PROGRAMS names a folder whose tarnlip,
// vexmoor and pelvan are explored in place of the built ones (README.md).
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

constexpr int kPlayer = 1;  // host player 1, CASINO.PLY record 2
constexpr int kRecord = 2;
constexpr int kWorkers = 4;

// One durable operation of the record.
struct Op {
  enum Kind { kWrite, kTruncate, kCreate, kRemove, kSyncFile, kSyncDir };
  Kind kind;
  std::string path;    // the file, or the directory for kSyncDir
  int64_t offset = 0;  // where a write goes, or the size a truncation leaves
  std::string bytes;
};

// ---- Reading strace's record ----------------------------------------------

// The bytes of a text printed with -xx ("\x41\x42") from `at` up to `end`;
// `at` ends on it.
std::string Unescaped(const std::string& text, size_t& at, char end) {
  std::string bytes;
  while (at < text.size() && text[at] != end) {
    if (text[at] == '\\' && at + 3 < text.size() && text[at + 1] == 'x') {
      bytes += static_cast<char>(std::stoi(text.substr(at + 2, 2), nullptr, 16));
      at += 4;
    } else if (text[at] == '\\' && at + 1 < text.size()) {
      const char c = text[at + 1];
      bytes += c == 'n' ? '\n' : c == 'r' ? '\r' : c == 't' ? '\t' : c;
      at += 2;
    } else {
      bytes += text[at++];
    }
  }
  return bytes;
}

// A string argument, from its opening quote; `at` ends past the closing one.
std::string QuotedBytes(const std::string& text, size_t& at) {
  ++at;
  std::string bytes = Unescaped(text, at, '"');
  ++at;
  return bytes;
}

// The path -y prints for a descriptor, from its '<'; `at` ends past the '>'.
std::string FdPath(const std::string& text, size_t& at) {
  ++at;
  std::string path = Unescaped(text, at, '>');
  ++at;
  return path;
}

// One traced call: its name, its arguments as printed (strings decoded, the
// path of a descriptor argument as "<path>") and its result.
struct Call {
  int pid = 0;
  std::string name;
  std::vector<std::string> args;
  std::vector<std::string> fdPaths;  // per argument, the path -y printed
  long long result = -1;
  std::string resultPath;
};

std::optional<Call> ParseCall(const std::string& line) {
  Call call;
  size_t at = 0;
  call.pid = std::atoi(line.c_str());
  at = line.find(' ');
  if (at == std::string::npos) return std::nullopt;
  at = line.find_first_not_of(' ', at);
  if (at == std::string::npos) return std::nullopt;
  const size_t open = line.find('(', at);
  if (open == std::string::npos) return std::nullopt;
  call.name = line.substr(at, open - at);
  if (call.name.empty() || !std::isalpha(static_cast<unsigned char>(call.name[0])))
    return std::nullopt;
  at = open + 1;
  std::string arg, path;
  bool quoted = false;
  int depth = 0;
  while (at < line.size()) {
    const char c = line[at];
    if (c == '"' && depth == 0) {
      arg = QuotedBytes(line, at);  // the blank before it is no part of it
      quoted = true;
      if (line.compare(at, 3, "...") == 0) at += 3;
      continue;
    }
    if (c == '<' && depth == 0) {
      path = FdPath(line, at);
      continue;
    }
    if (c == '[' || c == '{') ++depth;
    if (c == ']' || c == '}') --depth;
    if ((c == ',' || c == ')') && depth == 0) {
      const size_t b = quoted ? 0 : arg.find_first_not_of(' ');
      call.args.push_back(b == std::string::npos ? "" : arg.substr(b));
      call.fdPaths.push_back(path);
      arg.clear();
      path.clear();
      quoted = false;
      ++at;
      if (c == ')') break;
      continue;
    }
    arg += c;
    ++at;
  }
  const size_t equals = line.find(" = ", at);
  if (equals == std::string::npos) return std::nullopt;
  size_t r = equals + 3;
  call.result = std::atoll(line.c_str() + r);
  size_t lt = line.find('<', r);
  if (lt != std::string::npos && lt < line.find(' ', r)) call.resultPath = FdPath(line, lt);
  return call;
}

// strace's lines with the calls another process's line cut in two joined.
std::vector<std::string> WholeLines(const std::string& trace) {
  std::vector<std::string> lines;
  std::map<int, std::string> unfinished;
  std::istringstream in(trace);
  for (std::string line; std::getline(in, line);) {
    const int pid = std::atoi(line.c_str());
    const size_t cut = line.find(" <unfinished ...>");
    if (cut != std::string::npos) {
      unfinished[pid] = line.substr(0, cut);
      continue;
    }
    const size_t resumed = line.find(" resumed>");
    if (resumed != std::string::npos) {
      lines.push_back(unfinished[pid] + line.substr(resumed + 9));
      unfinished.erase(pid);
      continue;
    }
    lines.push_back(line);
  }
  return lines;
}

// The files as they stand after every operation so far, with the
// operations themselves.
struct Recorder {
  std::string root;       // only files below it are recorded
  std::string casinoDir;  // the working directory of every traced program
  std::map<std::string, std::string> files;
  struct Descriptor {
    std::string path;
    int64_t offset = 0;
    bool append = false;
  };
  std::map<std::pair<int, int>, Descriptor> descriptors;
  std::vector<Op> ops;

  bool Inside(const std::string& path) const { return path.rfind(root + "/", 0) == 0; }
  std::string Absolute(const std::string& name) const {
    return name.rfind('/', 0) == 0 ? name : casinoDir + "/" + name;
  }

  void Write(const std::string& path, int64_t offset, const std::string& bytes) {
    std::string& file = files[path];
    if (file.size() < static_cast<size_t>(offset) + bytes.size())
      file.resize(static_cast<size_t>(offset) + bytes.size(), '\0');
    file.replace(static_cast<size_t>(offset), bytes.size(), bytes);
    ops.push_back({Op::kWrite, path, offset, bytes});
  }

  void Take(const Call& c) {
    const bool ok = c.result >= 0;
    if (!ok) return;
    if (c.name == "openat" && c.args.size() >= 3) {
      const std::string& path = c.resultPath;
      if (!Inside(path)) return;
      const std::string& flags = c.args[2];
      if (flags.find("O_CREAT") != std::string::npos && !files.count(path)) {
        files[path];
        ops.push_back({Op::kCreate, path, 0, ""});
      }
      if (flags.find("O_TRUNC") != std::string::npos && files[path].size() > 0) {
        files[path].clear();
        ops.push_back({Op::kTruncate, path, 0, ""});
      }
      descriptors[{c.pid, static_cast<int>(c.result)}] =
          Descriptor{path, 0, flags.find("O_APPEND") != std::string::npos};
      return;
    }
    if (c.args.empty()) return;
    const std::string& fdPath = c.fdPaths[0];
    const std::pair<int, int> key{c.pid, std::atoi(c.args[0].c_str())};
    if (c.name == "write" && Inside(fdPath)) {
      Descriptor& d = descriptors[key];
      const std::string bytes = c.args[1].substr(0, static_cast<size_t>(c.result));
      const int64_t offset =
          d.append || d.path != fdPath ? static_cast<int64_t>(files[fdPath].size()) : d.offset;
      Write(fdPath, offset, bytes);
      d.path = fdPath;
      d.offset = offset + static_cast<int64_t>(bytes.size());
    } else if (c.name == "pwrite64" && Inside(fdPath)) {
      Write(fdPath, std::atoll(c.args[3].c_str()),
            c.args[1].substr(0, static_cast<size_t>(c.result)));
    } else if (c.name == "lseek" && Inside(fdPath)) {
      descriptors[key].offset = c.result;
    } else if (c.name == "ftruncate" && Inside(fdPath)) {
      const int64_t size = std::atoll(c.args[1].c_str());
      files[fdPath].resize(static_cast<size_t>(size), '\0');
      ops.push_back({Op::kTruncate, fdPath, size, ""});
    } else if ((c.name == "fsync" || c.name == "fdatasync") && Inside(fdPath)) {
      struct stat st;
      const bool dir = stat(fdPath.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
      ops.push_back({dir ? Op::kSyncDir : Op::kSyncFile, fdPath, 0, ""});
    } else if (c.name == "unlink" || c.name == "unlinkat") {
      const std::string path = c.name == "unlink"             ? Absolute(c.args[0])
                               : c.args[1].rfind('/', 0) == 0 ? c.args[1]
                                                              : c.fdPaths[0] + "/" + c.args[1];
      if (!Inside(path)) return;
      files.erase(path);
      ops.push_back({Op::kRemove, path, 0, ""});
    } else if (c.name == "rename") {
      ADD_FAILURE() << "a rename is not modelled: " << c.args[0] << " " << c.args[1];
    }
  }
};

// ---- Crash states ------------------------------------------------------------

std::string DirOf(const std::string& path) {
  return path.substr(0, path.rfind('/'));
}

// The files the settlement stands on: a power cut is explored on these.
bool Varied(const std::string& path) {
  const std::string name = UpperText(path.substr(path.rfind('/') + 1));
  return name == "CASINO.PLY" || name.rfind("SETTLE.", 0) == 0 || name == "PLAYER.DAT" ||
         name == "LOGNOW.TXT" || name == "EWCASINO.LOG";
}

// One version of a file: what is on the disk, and the writes since.
struct Generation {
  std::string synced;
  std::vector<Op> pending;
};

struct FileModel {
  std::vector<Generation> generations;  // a new one at each creation
  bool syncedThere = false;             // the entry as the disk has it
  std::vector<Op> pendingEntries;       // creations and removals since
};

// The disk at one point of the record, all that may still be lost kept
// apart.
struct DiskModel {
  std::map<std::string, FileModel> files;

  explicit DiskModel(const std::map<std::string, std::string>& start) {
    for (const auto& [path, bytes] : start) {
      FileModel& f = files[path];
      f.generations.push_back(Generation{bytes, {}});
      f.syncedThere = true;
    }
  }

  void Apply(const Op& op) {
    switch (op.kind) {
      case Op::kCreate:
        files[op.path].generations.push_back(Generation{});
        files[op.path].pendingEntries.push_back(op);
        break;
      case Op::kRemove:
        files[op.path].pendingEntries.push_back(op);
        break;
      case Op::kWrite:
      case Op::kTruncate:
        files[op.path].generations.back().pending.push_back(op);
        break;
      case Op::kSyncFile: {
        Generation& g = files[op.path].generations.back();
        for (const Op& w : g.pending) ApplyData(g.synced, w);
        g.pending.clear();
        break;
      }
      case Op::kSyncDir:
        for (auto& [path, f] : files) {
          if (DirOf(path) != op.path) continue;
          for (const Op& e : f.pendingEntries) f.syncedThere = e.kind == Op::kCreate;
          f.pendingEntries.clear();
        }
        break;
    }
  }

  static void ApplyData(std::string& bytes, const Op& op) {
    if (op.kind == Op::kTruncate) {
      bytes.resize(static_cast<size_t>(op.offset), '\0');
      return;
    }
    if (bytes.size() < static_cast<size_t>(op.offset) + op.bytes.size())
      bytes.resize(static_cast<size_t>(op.offset) + op.bytes.size(), '\0');
    bytes.replace(static_cast<size_t>(op.offset), op.bytes.size(), op.bytes);
  }
};

// A state: every varied file's bytes, or nothing when it is not there.
using State = std::map<std::string, std::optional<std::string>>;

// The choices for one file: its entry after a prefix of its pending entry
// operations, and its bytes after a prefix of that version's pending writes.
std::vector<std::optional<std::string>> Versions(const FileModel& f) {
  std::vector<std::optional<std::string>> versions;
  const size_t created = std::count_if(f.pendingEntries.begin(), f.pendingEntries.end(),
                                       [](const Op& e) { return e.kind == Op::kCreate; });
  for (size_t e = 0; e <= f.pendingEntries.size(); ++e) {
    bool there = f.syncedThere;
    size_t generation = f.generations.size() - 1 - created;
    for (size_t i = 0; i < e; ++i) {
      there = f.pendingEntries[i].kind == Op::kCreate;
      if (there) ++generation;
    }
    if (!there) {
      versions.push_back(std::nullopt);
      continue;
    }
    const Generation& g = f.generations[generation];
    std::string bytes = g.synced;
    versions.push_back(bytes);
    for (const Op& w : g.pending) {
      DiskModel::ApplyData(bytes, w);
      versions.push_back(bytes);
    }
  }
  std::sort(versions.begin(), versions.end());
  versions.erase(std::unique(versions.begin(), versions.end()), versions.end());
  return versions;
}

// Every state a power cut just after `ops[0..point)` can leave.
void StatesAt(const DiskModel& disk, std::set<State>& states) {
  std::vector<std::pair<std::string, std::vector<std::optional<std::string>>>> choices;
  for (const auto& [path, f] : disk.files)
    if (Varied(path)) choices.emplace_back(path, Versions(f));
  std::function<void(size_t, State&)> each = [&](size_t i, State& state) {
    if (i == choices.size()) {
      states.insert(state);
      return;
    }
    for (const auto& version : choices[i].second) {
      state[choices[i].first] = version;
      each(i + 1, state);
    }
  };
  State state;
  each(0, state);
}

// ---- The character's figures ---------------------------------------------

struct Gold {
  int32_t hand = 0, bank = 0;
  bool operator==(const Gold&) const = default;
};

Gold HostGoldIn(const std::string& players) {
  const size_t size = host_player_layout::kSize;
  HostPlayerRecord r(
      Bytes(players.begin() + kPlayer * size, players.begin() + (kPlayer + 1) * size));
  return {r.goldInHand(), r.goldInBank()};
}

CasinoPlayer RecordIn(const std::string& casinoPlayers) {
  const size_t size = casino_player_layout::kSize;
  const size_t at = (kRecord - 1) * size;
  if (casinoPlayers.size() < at + size) return CasinoPlayer{};
  return DecodeCasinoPlayer(Bytes(casinoPlayers.begin() + at, casinoPlayers.begin() + at + size));
}

std::string Text(const Gold& g) {
  return IntText(g.hand) + "+" + IntText(g.bank);
}

// What one explored visit did, read from the files it left.
struct Visit {
  Gold before, after;
  int32_t dayNetBefore = 0, dayNetAfter = 0, net = 0;
  std::string newsAdded;   // the visit's news lines
  std::string loggedGold;  // the gold part of its settled log line
};

// What one exploration found.
struct Figures {
  size_t operations = 0, syncs = 0, states = 0, explored = 0;
  std::vector<std::string> findings;
};

class CrashExplorer : public ::testing::Test {
 protected:
  // A demo host game with the casino installed by the sysop utility, the
  // programs explored in place, and one visit through the host behind it.
  void Fresh() {
    tempDir.reset();
    tempDir.emplace();
    TempDir& temp = *tempDir;
    host = temp / "wyrm";
    casino = host + "/ewcasino";
    ASSERT_EQ(SetUpCasinoHost(host), "");
    if (const char* programs = std::getenv("EWC_CRASH_PROGRAMS")) {
      for (const char* name : {"tarnlip", "vexmoor", "pelvan"}) {
        WriteFileBytes(casino + "/" + name, ReadFileBytes(std::string(programs) + "/" + name));
        ASSERT_EQ(chmod((casino + "/" + name).c_str(), 0755), 0);
      }
    }
    // One visit through the host leaves the drop file the batch file copies.
    ProgramResult first =
        RunWithCaller("wyrmhold", {host, "1", IntText(kPlayer), "--port", "1"}, host,
                      {{"Your choice: ", "1"},
                       {"Press a key", " "},
                       {"Smash a key", " "},
                       {"Your Command", "Q"},
                       {"Your choice: ", "q"}});
    ASSERT_FALSE(first.timedOut) << first.out << first.err;
    ASSERT_TRUE(PathExists(casino + "/INFO.1"));
  }

  // Every regular file of the tree, the programs aside.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    for (const std::string& dir : {host, casino}) {
      for (const std::string& name : DirectoryEntries(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || (st.st_mode & S_IXUSR))
          continue;
        files[path] = ReadFileBytes(path);
      }
    }
    return files;
  }

  // The tree of `state` under `root`: the starting files with every file the
  // visit wrote as it stood at the end, then the varied files as the state
  // has them; the programs are linked, not copied.
  void Build(const std::string& root, const std::map<std::string, std::string>& others,
             const State& state) {
    const std::string newHost = root + "/wyrm", newCasino = newHost + "/ewcasino";
    ASSERT_EQ(mkdir(newHost.c_str(), 0755), 0);
    ASSERT_EQ(mkdir(newCasino.c_str(), 0755), 0);
    auto moved = [&](const std::string& path) {
      return root + path.substr(tempDir->path().size());
    };
    for (const std::string& dir : {host, casino}) {
      for (const std::string& name : DirectoryEntries(dir)) {
        const std::string path = dir + "/" + name;
        struct stat st;
        if (lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && (st.st_mode & S_IXUSR)) {
          ASSERT_EQ(symlink(path.c_str(), moved(path).c_str()), 0);
        }
      }
    }
    for (const auto& [path, bytes] : others)
      if (!Varied(path)) WriteFileBytes(moved(path), bytes);
    for (const auto& [path, bytes] : state) {
      if (bytes) WriteFileBytes(moved(path), *bytes);
    }
    // config.dat names the host folder: the copy's own.
    const std::string config = ReadFileBytes(moved(casino + "/config.dat"));
    std::string rewritten = config;
    for (size_t at = rewritten.find(host); at != std::string::npos;
         at = rewritten.find(host, at + 1))
      rewritten.replace(at, host.size(), newHost);
    WriteFileBytes(moved(casino + "/config.dat"), rewritten);
  }

  Figures Explore(const std::vector<CallerStep>& steps);

  // What is wrong with the tree after the next visit ran on it, or "".
  std::string Check(const std::string& root, const Visit& visit, const ProgramResult& next,
                    const std::map<std::string, std::string>& start) {
    const std::string newHost = root + "/wyrm", newCasino = newHost + "/ewcasino";
    if (next.timedOut) return "the next visit did not end";
    for (const char* refusal : {"please tell the sysop", "already in the casino"})
      if (next.out.find(refusal) != std::string::npos)
        return std::string("the character was kept out: ") + next.err;
    for (const std::string& name : DirectoryEntries(newCasino))
      if (UpperText(name).rfind("SETTLE.", 0) == 0) return "a journal was left: " + name;
    const std::string players = ReadFileBytes(newHost + "/player.dat");
    if (players.size() != start.at(host + "/player.dat").size()) return "player.dat torn";
    const std::string casinoPlayers = ReadFileBytes(newCasino + "/casino.ply");
    if (casinoPlayers.size() % casino_player_layout::kSize != 0) return "CASINO.PLY torn";
    const Gold gold = HostGoldIn(players);
    const bool settled = gold == visit.after;
    if (!settled && !(gold == visit.before))
      return "the host holds " + Text(gold) + ", neither " + Text(visit.before) + " nor " +
             Text(visit.after);
    const int32_t dayNet = RecordIn(casinoPlayers).dayNet;
    if (dayNet != (settled ? visit.dayNetAfter : visit.dayNetBefore))
      return std::string(settled ? "settled" : "not settled") + ", dayNet " + IntText(dayNet);
    const std::string& newsBefore = start.at(host + "/lognow.txt");
    const std::string news = ReadFileBytes(newHost + "/lognow.txt");
    if (news.rfind(newsBefore, 0) != 0 ||
        news.substr(newsBefore.size()) != (settled ? visit.newsAdded : ""))
      return std::string(settled ? "settled" : "not settled") +
             ", news added: " + news.substr(std::min(news.size(), newsBefore.size()));
    const std::string log = ReadFileBytes(newCasino + "/ewcasino.log");
    size_t lines = 0;
    for (size_t at = log.find(visit.loggedGold); at != std::string::npos;
         at = log.find(visit.loggedGold, at + 1))
      ++lines;
    if (lines != (settled ? 1u : 0u))
      return std::string(settled ? "settled" : "not settled") + ", the visit's log line " +
             IntText(static_cast<int64_t>(lines)) + " times";
    return "";
  }

  std::optional<TempDir> tempDir;
  std::string host, casino;
};

// Records the visit the caller's `steps` make (again until one moves gold),
// then explores every state a power cut during it can leave.
Figures CrashExplorer::Explore(const std::vector<CallerStep>& steps) {
  Figures figures;
  TempDir& temp = *tempDir;
  const std::map<std::string, std::string> start = Snapshot();
  const std::string trace = temp / "trace";
  ProgramResult recorded;
  for (int attempt = 0; attempt < 10; ++attempt) {
    for (const auto& [path, bytes] : start) WriteFileBytes(path, bytes);
    recorded = RunWithCaller(
        "/usr/bin/strace",
        {"-f", "-qq", "-y", "-xx", "-s", "1000000", "-E", SanitizerOptionsUnderPtrace(), "-o",
         trace, "-e",
         "trace=openat,write,pwrite64,ftruncate,lseek,unlink,unlinkat,rename,renameat,renameat2,"
         "fsync,fdatasync",
         casino + "/tarnlip", "INFO.1"},
        casino, steps);
    EXPECT_FALSE(recorded.timedOut) << recorded.out << recorded.err;
    if (!(HostGoldIn(ReadFileBytes(host + "/player.dat")) ==
          HostGoldIn(start.at(host + "/player.dat"))))
      break;
  }
  const std::map<std::string, std::string> end = Snapshot();

  Visit visit;
  visit.before = HostGoldIn(start.at(host + "/player.dat"));
  visit.after = HostGoldIn(end.at(host + "/player.dat"));
  EXPECT_FALSE(visit.before == visit.after) << "no hand moved gold";
  visit.dayNetBefore = RecordIn(start.at(casino + "/casino.ply")).dayNet;
  visit.dayNetAfter = RecordIn(end.at(casino + "/casino.ply")).dayNet;
  visit.newsAdded = end.at(host + "/lognow.txt").substr(start.at(host + "/lognow.txt").size());
  visit.net = visit.after.hand + visit.after.bank - visit.before.hand - visit.before.bank;
  const std::string logAdded =
      end.at(casino + "/ewcasino.log").substr(start.at(casino + "/ewcasino.log").size());
  const size_t goldAt = logAdded.find(" gold ");
  EXPECT_NE(goldAt, std::string::npos) << logAdded;
  if (goldAt == std::string::npos) return figures;
  visit.loggedGold = logAdded.substr(goldAt, logAdded.find("\r\n") - goldAt);

  Recorder recorder;
  recorder.root = temp.path();
  recorder.casinoDir = casino;
  recorder.files = start;
  for (const std::string& line : WholeLines(ReadFileBytes(trace)))
    if (std::optional<Call> call = ParseCall(line)) recorder.Take(*call);
  for (const auto& [path, bytes] : end)
    if (Varied(path)) {
      EXPECT_EQ(recorder.files[path], bytes) << "the record of " << path;
    }

  DiskModel disk(start);
  std::set<State> states;
  StatesAt(disk, states);
  int syncs = 0;
  for (const Op& op : recorder.ops) {
    disk.Apply(op);
    syncs += op.kind == Op::kSyncFile || op.kind == Op::kSyncDir;
    StatesAt(disk, states);
  }

  // The bounded sample, always with the first and the last state.
  std::vector<State> explored(states.begin(), states.end());
  const char* limit = std::getenv("EWC_CRASH_STATES");
  const size_t most = limit == nullptr              ? 160
                      : std::string(limit) == "all" ? explored.size()
                                                    : std::strtoul(limit, nullptr, 10);
  if (explored.size() > most) {
    std::mt19937_64 random(20240506);
    std::shuffle(explored.begin() + 1, explored.end() - 1, random);
    explored.erase(explored.begin() + static_cast<long>(most) - 1, explored.end() - 1);
  }

  std::atomic<size_t> next{0};
  std::mutex findingsMutex;
  std::vector<std::string> findings;
  auto work = [&]() {
    for (size_t i = next++; i < explored.size(); i = next++) {
      const std::string root = temp / ("state" + IntText(static_cast<int64_t>(i)));
      ASSERT_EQ(mkdir(root.c_str(), 0755), 0);
      Build(root, end, explored[i]);
      const std::string newCasino = root + "/wyrm/ewcasino";
      const ProgramResult r = RunProgram(newCasino + "/tarnlip", {"INFO.1"}, newCasino, "", 10000);
      std::string finding = Check(root, visit, r, start);
      if (!finding.empty()) {
        std::lock_guard<std::mutex> hold(findingsMutex);
        std::string files;
        for (const auto& [path, bytes] : explored[i])
          files += " " + path.substr(path.rfind('/') + 1) + "=" +
                   (bytes ? IntText(static_cast<int64_t>(bytes->size())) : std::string("-"));
        findings.push_back(finding + " (" + files + " )");
      }
    }
  };
  std::vector<std::thread> workers;
  for (int w = 0; w < kWorkers; ++w) workers.emplace_back(work);
  for (std::thread& w : workers) w.join();

  figures.operations = recorder.ops.size();
  figures.syncs = syncs;
  figures.states = states.size();
  figures.explored = explored.size();
  figures.findings = findings;
  return figures;
}

// How many rounds of each exploration (EWC_CRASH_ROUNDS, default 1): each
// round records a visit of its own, with its own hands.
int Rounds() {
  const char* rounds = std::getenv("EWC_CRASH_ROUNDS");
  return rounds == nullptr ? 1 : std::max(1, std::atoi(rounds));
}

void Expect(const char* what, const std::vector<Figures>& rounds) {
  Figures all;
  for (const Figures& f : rounds) {
    all.operations += f.operations;
    all.syncs += f.syncs;
    all.states += f.states;
    all.explored += f.explored;
    all.findings.insert(all.findings.end(), f.findings.begin(), f.findings.end());
  }
  std::printf(
      "crash explorer, %s: %zu rounds, %zu operations, %zu syncs, %zu distinct crash states, %zu "
      "explored, %zu bad\n",
      what, rounds.size(), all.operations, all.syncs, all.states, all.explored,
      all.findings.size());
  std::sort(all.findings.begin(), all.findings.end());
  // How many of each kind (the finding up to its first figure).
  std::map<std::string, int> kinds;
  for (const std::string& finding : all.findings)
    ++kinds[finding.substr(0, finding.find_first_of("0123456789("))];
  for (const auto& [kind, count] : kinds) std::printf("  %d: %s\n", count, kind.c_str());
  std::string shown;
  for (size_t i = 0; i < all.findings.size() && i < 20; ++i) shown += "  " + all.findings[i] + "\n";
  EXPECT_TRUE(all.findings.empty()) << shown;
}

const std::vector<CallerStep> kEnter = {{"Press a key", " "}, {"Smash a key", " "}};

std::vector<CallerStep> Then(std::vector<CallerStep> steps) {
  steps.insert(steps.begin(), kEnter.begin(), kEnter.end());
  return steps;
}

// A visit that plays a hand of Blackjack and leaves.
TEST_F(CrashExplorer, APlayedHandIsSettledOnceOrNotAtAll) {
  std::vector<Figures> rounds;
  for (int round = 0; round < Rounds(); ++round) {
    Fresh();
    if (HasFatalFailure()) return;
    rounds.push_back(Explore(Then({{"Your Command", "BB10\rSLQ"}})));
  }
  Expect("a played hand", rounds);
}

// A visit that finishes the settlement of one cut short (every program
// killed in the middle of a hand's aftermath), then leaves at once.
TEST_F(CrashExplorer, AResumedSettlementIsFinishedOnceOrNotAtAll) {
  std::vector<Figures> rounds;
  for (int round = 0; round < Rounds(); ++round) {
    Fresh();
    if (HasFatalFailure()) return;
    for (int attempt = 0; attempt < 10; ++attempt) {
      const std::string players = ReadFileBytes(host + "/player.dat");
      const CasinoPlayer record = RecordIn(ReadFileBytes(casino + "/casino.ply"));
      ProgramResult cut =
          RunWithCaller(casino + "/tarnlip", {"INFO.1"}, casino,
                        Then({{"Your Command", "BB10\rSL"},
                              {"Casino Floor", "", [](pid_t group) { kill(-group, SIGKILL); }}}));
      ASSERT_FALSE(cut.timedOut) << cut.out << cut.err;
      if (!(RecordIn(ReadFileBytes(casino + "/casino.ply")).goldInHand == record.goldInHand)) break;
      // A push moves no gold: the journal is settled away and the hand played again.
      RunProgram(casino + "/tarnlip", {"INFO.1"}, casino, "");
      ASSERT_EQ(ReadFileBytes(host + "/player.dat"), players);
    }
    rounds.push_back(Explore(Then({{"Your Command", "Q"}})));
  }
  Expect("a resumed settlement", rounds);
}

}  // namespace
