// How long a caller waits for the casino: from starting vexmoor to the first
// byte of the entrance art reaching the caller's line, including the bridge
// run that fetches the host values. Reported beside the cost of starting two
// empty processes (vexmoor and pelvan are two), the floor under the figure.
//
// Usage: bench_casino_startup BIN_DIR [RUNS]

#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/game_options.h"
#include "shared/host_player.h"

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

namespace {

// The first 12 characters, the 7 of the colour sequence and "ENTRA", are what TimeToEntrance looks
// for.
const std::string kArt = "\x1b[1;31mENTRANCE-ART-MARKER\x1b[0m\r\n";

double MsBetween(SteadyClock::time_point a, SteadyClock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// A casino directory with a host directory inside, as installation leaves it.
fs::path MakeCasinoDir(const std::string& binDir) {
  // mkdtemp writes the directory's name over the X's, so the pattern has to be a writable array.
  char pattern[] = "/tmp/bench_casino_XXXXXX";
  fs::path dir = mkdtemp(pattern);
  fs::path host = dir / "WYRM";
  fs::create_directory(host);
  WriteCasinoConfig((dir / "config.dat").string(), {"Sysop", "Bench BBS", "", "", "", host.string(),
                                                    (host / "ewcasino").string()});
  {
    RecordFile players((host / "player.dat").string(), host_player_layout::kSize);
    for (int i = 0; i < 8; ++i) {
      HostPlayerRecord record;
      record.setHostName("Player " + std::to_string(i));
      record.setGoldInHand(1000 + i);
      record.setGoldInBank(5000);
      record.setLevel(3);
      record.setDayMarker(17);
      players.Write(i, record.bytes());
    }
  }
  {
    RecordFile options((dir / "ewcasino.cfg").string(), game_options_layout::kSize);
    GameOptions o;
    o.baseBetLimit = 100;
    o.baseWinLimit = 1000;
    o.dailyMinutes = 0;
    WriteGameOptions(options, o);
  }
  // The file name matches the argument TimeToEntrance gives vexmoor, which resolves it against
  // this directory.
  WriteTextLines((dir / "INFO.1").string(),
                 {"4", "3", "", "", "60", "Bencher", "Ben", "Cher", "1", "38400"});
  std::ofstream((dir / "embrcas.ans").string(), std::ios::binary) << kArt;
  // A relative link target would be resolved from the casino directory, so binDir must be
  // absolute; main makes it so.
  fs::create_symlink(fs::path(binDir) / "pelvan", dir / "pelvan");
  return dir;
}

// Forks and runs the program with `in` and `out` as its standard input and output. The program's
// path must be absolute, because the child changes directory before execv. The caller has to reap
// the returned pid.
pid_t Start(const std::string& program, const std::vector<std::string>& args, const fs::path& cwd,
            int in, int out) {
  pid_t pid = fork();
  if (pid == 0) {
    // dup2 leaves close-on-exec off on the copies, so descriptors 0 and 1 survive execv while the
    // originals close.
    dup2(in, STDIN_FILENO);
    dup2(out, STDOUT_FILENO);
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    if (chdir(cwd.c_str()) != 0) _exit(127);
    std::vector<char*> argv{const_cast<char*>(program.c_str())};
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    // _exit ends the child without flushing stdio buffers copied from the bench.
    _exit(127);
  }
  return pid;
}

// Milliseconds from starting vexmoor until the art's first bytes arrive.
double TimeToEntrance(const std::string& vexmoor, const fs::path& dir) {
  int in[2], out[2];
  // Without O_CLOEXEC the child would keep its own copy of in[1] and never see the end of its
  // input.
  if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) std::exit(1);
  const auto start = SteadyClock::now();
  pid_t pid = Start(vexmoor, {"INFO.1"}, dir, in[0], out[1]);
  // The bench must drop its copy of out[1], or the draining loop below would never reach the end
  // of output.
  close(in[0]);
  close(out[1]);
  std::string seen;
  double ms = -1;
  const std::string marker = kArt.substr(0, 12);
  char buffer[4096];
  while (ms < 0) {
    pollfd p{out[0], POLLIN, 0};
    if (poll(&p, 1, 5000) <= 0) break;
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    // A read may end in the middle of the marker, so the search covers everything received so far.
    seen.append(buffer, static_cast<size_t>(n));
    if (seen.find(marker) != std::string::npos) ms = MsBetween(start, SteadyClock::now());
  }
  close(in[1]);  // end of input: the caller hangs up
  // Draining keeps the child from blocking on a full pipe, which would leave waitpid stuck.
  while (read(out[0], buffer, sizeof buffer) > 0) {
  }
  close(out[0]);
  waitpid(pid, nullptr, 0);
  return ms;
}

double TimeTwoEmptyProcesses(const fs::path& dir) {
  int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  const auto start = SteadyClock::now();
  // The second process starts only after the first is reaped, so the two costs add up.
  for (int i = 0; i < 2; ++i) waitpid(Start("/bin/true", {}, dir, null, null), nullptr, 0);
  const double ms = MsBetween(start, SteadyClock::now());
  close(null);
  return ms;
}

struct Summary {
  double median, low, high;
};

// Needs at least one value. With an even count the median is the upper middle one: of 50 values,
// index 25, the 26th smallest.
Summary Summarise(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return {values[values.size() / 2], values.front(), values.back()};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s BIN_DIR [RUNS]\n", argv[0]);
    return 2;
  }
  const std::string binDir = fs::absolute(argv[1]).string();
  // Text that is not a number gives 0 from atoi, which becomes one run.
  const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;
  const fs::path dir = MakeCasinoDir(binDir);
  const std::string vexmoor = (fs::path(binDir) / "vexmoor").string();

  std::vector<double> entrance, empty;
  // With 50 runs the loop makes 53 passes and keeps the last 50. Each pass times both figures, so
  // changes in the machine's load touch both.
  for (int i = 0; i < runs + 3; ++i) {
    const double ms = TimeToEntrance(vexmoor, dir);
    if (ms < 0) {
      std::fprintf(stderr, "the entrance art never arrived (run %d)\n", i + 1);
      fs::remove_all(dir);
      return 1;
    }
    const double base = TimeTwoEmptyProcesses(dir);
    if (i >= 3) {  // the first runs warm the caches
      entrance.push_back(ms);
      empty.push_back(base);
    }
  }
  // remove_all deletes the pelvan link itself, not the program it points to.
  fs::remove_all(dir);
  const Summary e = Summarise(entrance), b = Summarise(empty);
  std::printf("start to entrance art: median %.2f ms (min %.2f, max %.2f) over %d runs\n", e.median,
              e.low, e.high, runs);
  std::printf("two empty processes:   median %.2f ms (min %.2f, max %.2f)\n", b.median, b.low,
              b.high);
  // A median above 30 ms gives status 1, as does art that never arrives.
  return e.median <= 30.0 ? 0 : 1;
}
