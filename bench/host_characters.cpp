// The host's door mode on a big board: NODES nodes at once, each playing
// visits of characters of its own out of a player.dat of CHARACTERS. A
// visit is the real wyrmhold started with a DOOR32.SYS for the caller, a
// module that does nothing (a batch file of one line), and a caller who
// leaves at the host's menu.
//
// Two passes per cell. The first times the visits: visits per second of
// the whole board, and the median and 99th percentile of one visit from
// the host's start to its end. The second runs every visit under strace
// (fcntl calls only, filtered in the kernel) and adds up the time each
// visit spent in blocking lock calls (F_OFD_SETLKW): its lock wait.
//
// Usage: bench_host_characters                  the table (bench/README.md)
//        bench_host_characters NODES CHARACTERS  one cell
//        bench_host_characters --bounded         the suite's case: 4 nodes,
//            300 characters; fails unless every visit ends well, finding
//            a character takes no blocking lock, and new callers who come
//            at once are each added once.
// The programs are found in build/bin; strace must be installed.

#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "host/characters.h"
#include "host/host_settings.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "shared/host_player.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/run_program.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
const char kStrace[] = "/usr/bin/strace";
constexpr int kSkipped = 77;  // the suite's "skipped"
// The caller leaves at the host's menu.
const std::vector<CallerStep> kLeaves = {{"Your choice: ", "q"}};

std::string CallerName(int index) {
  char name[32];
  std::snprintf(name, sizeof name, "Caller %05d", index);
  return name;
}

// A host game whose player.dat holds `characters` characters and whose only
// module does nothing.
void MakeHost(const std::string& host, int characters) {
  RunProgram("wyrmhold", {"--setup", host}, "/");
  std::string all;
  for (int i = 0; i < characters; ++i) {
    const Bytes record = NewCharacter(CallerName(i), HostSettings{}, 1207).bytes();
    all.append(record.begin(), record.end());
  }
  WriteFileBytes(host + "/player.dat", all);
  WriteFileBytes(host + "/3rdparty.dat", "call ewcasino.bat info.*\r\n`5The Bench\r\n");
  WriteFileBytes(host + "/ewcasino.bat", "@echo off\r\n");
}

struct Visit {
  double ms = 0;
  double lockWaitMs = 0;
  int blockingLocks = 0;  // blocking lock calls
  int listLocks = 0;      // takes of the list lock
  int exitCode = -1;
};

// The blocking lock calls of a trace, and the seconds strace put after
// each, added up; and how often the list lock (byte 0 of player.lck, the
// only one-byte lock at offset 0) was taken.
void ReadLockWaits(const std::string& trace, Visit& visit) {
  std::ifstream in(trace);
  double seconds = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("F_WRLCK, l_whence=SEEK_SET, l_start=0, l_len=1}") != std::string::npos &&
        line.find(") = 0") != std::string::npos)
      ++visit.listLocks;
    if (line.find("F_OFD_SETLKW") == std::string::npos) continue;
    ++visit.blockingLocks;
    const size_t open = line.rfind('<');
    if (open != std::string::npos) seconds += std::atof(line.c_str() + open + 1);
  }
  visit.lockWaitMs = seconds * 1000;
}

// One visit of the caller `name` on `node`.
Visit PlayVisit(const std::string& temp, const std::string& host, int node, const std::string& name,
                bool traced, const std::vector<CallerStep>& steps) {
  const std::string folder = temp + "/node" + std::to_string(node);
  const std::string drop = folder + "/door32.sys";
  WriteFileBytes(drop, Crlf(Door32Sys("1", "0", name, "", std::to_string(node), "60")));
  std::vector<std::string> args = {host, "--dropfile", drop};
  std::string program = "wyrmhold";
  const std::string trace = folder + "/trace";
  if (traced) {
    const std::string sanitizer = SanitizerOptionsUnderPtrace();
    args.insert(args.begin(), {"-f", "--seccomp-bpf", "-T", "-e", "trace=fcntl", "-E", sanitizer,
                               "-o", trace, BinDir() + "/wyrmhold"});
    program = kStrace;
  }
  const auto begun = SteadyClock::now();
  ProgramResult r = RunWithCaller(program, args, folder, steps);
  Visit visit;
  visit.ms = std::chrono::duration<double, std::milli>(SteadyClock::now() - begun).count();
  visit.exitCode = r.exitCode;
  if (traced) ReadLockWaits(trace, visit);
  return visit;
}

struct Pass {
  std::vector<Visit> visits;
  double seconds = 0;
};

// Every node plays `perNode` visits at once with the others; node n's
// names come from `nameOf(n, visit)`.
template <typename NameOf>
Pass RunNodes(const std::string& temp, const std::string& host, int nodes, int perNode, bool traced,
              const std::vector<CallerStep>& steps, NameOf nameOf) {
  int start[2];
  if (pipe(start) != 0) std::exit(1);
  std::vector<pid_t> workers;
  for (int n = 1; n <= nodes; ++n) {
    std::filesystem::create_directories(temp + "/node" + std::to_string(n));
    pid_t pid = fork();
    if (pid == 0) {
      close(start[1]);
      char go;
      if (read(start[0], &go, 1) < 0) _exit(1);  // every node starts together
      std::ofstream out(temp + "/node" + std::to_string(n) + "/visits");
      for (int v = 0; v < perNode; ++v) {
        Visit visit = PlayVisit(temp, host, n, nameOf(n, v), traced, steps);
        out << visit.ms << ' ' << visit.lockWaitMs << ' ' << visit.blockingLocks << ' '
            << visit.listLocks << ' ' << visit.exitCode << '\n';
      }
      out.close();
      _exit(0);
    }
    workers.push_back(pid);
  }
  close(start[0]);
  const auto begun = SteadyClock::now();
  close(start[1]);
  for (pid_t pid : workers) waitpid(pid, nullptr, 0);
  Pass pass;
  pass.seconds = std::chrono::duration<double>(SteadyClock::now() - begun).count();
  for (int n = 1; n <= nodes; ++n) {
    std::ifstream in(temp + "/node" + std::to_string(n) + "/visits");
    Visit visit;
    while (in >> visit.ms >> visit.lockWaitMs >> visit.blockingLocks >> visit.listLocks >>
           visit.exitCode)
      pass.visits.push_back(visit);
  }
  return pass;
}

double Percentile(std::vector<double> values, double p) {
  std::sort(values.begin(), values.end());
  const size_t at = std::min(values.size() - 1, static_cast<size_t>(p * values.size()));
  return values[at];
}

int BadVisits(const Pass& pass, size_t wanted) {
  int bad = static_cast<int>(wanted) - static_cast<int>(pass.visits.size());
  for (const Visit& visit : pass.visits) bad += visit.exitCode != 0;
  return bad;
}

// One cell of the table: false when a visit went wrong.
bool MeasureCell(int nodes, int characters) {
  TempDir temp;
  const std::string host = temp / "wyrm";
  MakeHost(host, characters);
  const int perNode = std::max(4, 1000 / nodes);
  const int own = std::max(1, characters / nodes);  // characters of each node
  auto existing = [&](int n, int v) { return CallerName(n - 1 + nodes * (v % own)); };
  const Pass timed = RunNodes(temp.path(), host, nodes, perNode, false, kLeaves, existing);
  const Pass traced = RunNodes(temp.path(), host, nodes, perNode, true, kLeaves, existing);
  std::vector<double> ms;
  double lockWait = 0;
  for (const Visit& visit : timed.visits) ms.push_back(visit.ms);
  for (const Visit& visit : traced.visits) lockWait += visit.lockWaitMs;
  const size_t wanted = static_cast<size_t>(nodes) * static_cast<size_t>(perNode);
  const int bad = BadVisits(timed, wanted) + BadVisits(traced, wanted);
  std::printf("| %d | %d | %.0f | %.1f ms | %.1f ms | %.3f ms |%s\n", nodes, characters,
              static_cast<double>(timed.visits.size()) / timed.seconds, Percentile(ms, 0.5),
              Percentile(ms, 0.99), lockWait / static_cast<double>(traced.visits.size()),
              bad ? (" " + std::to_string(bad) + " visits went wrong").c_str() : "");
  std::fflush(stdout);
  return bad == 0;
}

int Bounded() {
  constexpr int kNodes = 4;
  constexpr int kCharacters = 300;
  constexpr int kPerNode = 3;
  TempDir temp;
  const std::string host = temp / "wyrm";
  MakeHost(host, kCharacters);
  const std::string before = ReadFileBytes(host + "/player.dat");
  bool good = true;
  auto expect = [&good](bool held, const std::string& what) {
    if (!held) std::fprintf(stderr, "bench_host_characters: %s\n", what.c_str());
    good = good && held;
  };

  // Callers with a character find it without taking the list lock.
  Pass found = RunNodes(temp.path(), host, kNodes, kPerNode, true, kLeaves,
                        [](int n, int v) { return CallerName(n - 1 + kNodes * v); });
  expect(BadVisits(found, kNodes * kPerNode) == 0, "a visit of a known caller went wrong");
  for (const Visit& visit : found.visits)
    expect(visit.listLocks == 0, "a known caller's visit took the list lock");
  expect(ReadFileBytes(host + "/player.dat").size() == before.size(),
         "a known caller was added again");

  // New callers at once: each node's own new caller, then all nodes one.
  Pass added = RunNodes(temp.path(), host, kNodes, 1, true, kLeaves,
                        [](int n, int) { return "Newcomer " + std::to_string(n); });
  expect(BadVisits(added, kNodes) == 0, "a new caller's visit went wrong");
  // The trace sees the list lock that adding takes (else it sees nothing).
  for (const Visit& visit : added.visits)
    expect(visit.listLocks == 1, "a new caller's visit took the list lock " +
                                     std::to_string(visit.listLocks) + " times, not once");
  // These callers hang up at once: one plays (and finds the line gone after
  // the module), the others find the character busy.
  Pass same = RunNodes(temp.path(), host, kNodes, 1, true, {}, [](int, int) { return "Everyone"; });
  int played = 0;
  int busy = 0;
  for (const Visit& visit : same.visits) {
    played += visit.exitCode == 22;
    busy += visit.exitCode == 24;
  }
  expect(same.visits.size() == kNodes && played >= 1 && played + busy == kNodes,
         "the nodes adding one caller did not end as one played and the others busy");
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  expect(players.RecordCount() == kCharacters + kNodes + 1,
         "player.dat holds " + std::to_string(players.RecordCount()) + " characters, not " +
             std::to_string(kCharacters + kNodes + 1));
  for (int i = kCharacters; i < players.RecordCount(); ++i) {
    const std::string name = HostPlayerRecord(players.Read(i)).hostName();
    for (int j = i + 1; j < players.RecordCount(); ++j)
      expect(!SameCharacter(name, HostPlayerRecord(players.Read(j)).hostName()),
             name + " was added twice");
  }
  return good ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (access(kStrace, X_OK) != 0) {
    std::fprintf(stderr, "bench_host_characters: %s is not installed\n", kStrace);
    return kSkipped;
  }
  if (argc == 2 && std::string(argv[1]) == "--bounded") return Bounded();
  std::printf("| nodes | characters | visits/s | p50 visit | p99 visit | mean lock wait |\n");
  std::printf("|---|---|---|---|---|---|\n");
  if (argc == 3) return MeasureCell(std::atoi(argv[1]), std::atoi(argv[2])) ? 0 : 1;
  bool good = true;
  for (int characters : {300, 32767})
    for (int nodes : {1, 16, 64, 250}) good = MeasureCell(nodes, characters) && good;
  return good ? 0 : 1;
}
