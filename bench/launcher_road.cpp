// How long the whole road of one visit takes: the stand-in host runs the
// casino's list entry, the batch file runs the launcher, the casino reaches
// its floor and the caller leaves at once (Q), the launcher settles the visit
// and the host resumes with player.dat updated. The caller answers each
// screen as it arrives. Measured in the same run, interleaved with it: the
// floor, six starts of a statically linked program that does nothing, one
// for each process the road starts (wyrmhold, tarnlip, vexmoor, pelvan
// twice, zendel). The goal is a road of at most 1.3 times the floor. Beside
// it, the same six empty processes nested as the road nests them
// (bench_empty_tree), which is what the road's shape alone costs. The road
// is also given as the caller sees it: the median time from each key the
// caller types to the screen that answers it.
//
// Usage: bench_launcher_road BIN_DIR PACKAGE_DIR [RUNS [BIN_DIR PACKAGE_DIR]...]
// PACKAGE_DIR is the installation package (build/package) that quillby
// installs the casino from; the empty programs lie beside this bench. More
// builds after RUNS (another tree's build/bin and build/package) are
// measured in the same run, taking turns with the first visit by visit.

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using SteadyClock = std::chrono::steady_clock;

extern char** environ;

namespace {

struct Step {
  std::string waitFor;
  std::string keys;
};

// Runs the program in `cwd`, typing each step's keys once its text has
// arrived; returns the milliseconds until the program ended. `arrivals`, when
// given, gets the milliseconds at which each step's text had arrived.
double TimedRun(const std::string& program, const std::vector<std::string>& args,
                const std::string& cwd, const std::vector<Step>& steps,
                std::vector<double>* arrivals = nullptr) {
  int in[2], out[2];
  if (pipe(in) != 0 || pipe(out) != 0) std::exit(1);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in[0], STDIN_FILENO);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, in[1]);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
  std::vector<char*> argv{const_cast<char*>(program.c_str())};
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);

  const auto start = SteadyClock::now();
  auto elapsed = [&start] {
    return std::chrono::duration<double, std::milli>(SteadyClock::now() - start).count();
  };
  pid_t pid;
  if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0) {
    std::fprintf(stderr, "cannot start %s\n", program.c_str());
    std::exit(1);
  }
  posix_spawn_file_actions_destroy(&actions);
  close(in[0]);
  close(out[1]);
  std::string seen;
  size_t step = 0, searchFrom = 0;
  int toChild = in[1];
  for (;;) {
    while (step < steps.size()) {
      size_t at = seen.find(steps[step].waitFor, searchFrom);
      if (at == std::string::npos) break;
      searchFrom = at + steps[step].waitFor.size();
      if (arrivals != nullptr) arrivals->push_back(elapsed());
      if (write(toChild, steps[step].keys.data(), steps[step].keys.size()) < 0) break;
      ++step;
    }
    if (step == steps.size() && toChild >= 0) {
      close(toChild);
      toChild = -1;
    }
    char buffer[65536];
    ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    seen.append(buffer, static_cast<size_t>(n));
  }
  if (toChild >= 0) close(toChild);
  close(out[0]);
  int status;
  waitpid(pid, &status, 0);
  return elapsed();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

// One build of the programs under test, installed in a demo host of its own.
struct Build {
  std::string bin;
  std::string host;
  std::vector<double> road;
  std::vector<std::vector<double>> stretch;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || (argc > 3 && argc % 2 == 1)) {
    std::fprintf(stderr, "usage: %s BIN_DIR PACKAGE_DIR [RUNS [BIN_DIR PACKAGE_DIR]...]\n",
                 argv[0]);
    return 2;
  }
  const int runs = argc > 3 ? std::max(1, std::atoi(argv[3])) : 50;
  const std::string empty =
      fs::absolute(fs::path(argv[0]).parent_path() / "bench_empty_program").string();
  const std::string emptyTree =
      fs::absolute(fs::path(argv[0]).parent_path() / "bench_empty_tree").string();

  const std::vector<Step> caller = {{"Your choice: ", "1"},
                                    {"Press a key", " "},
                                    {"Smash a key", " "},
                                    {"Your Command", "Q"},
                                    {"Your choice: ", "q"}};
  // What each stretch of the caller's timeline covers, the last to the end.
  const char* const stretches[] = {
      "host started, its menu shown",
      "1 -> entrance art (batch, tarnlip, vexmoor, pelvan Read)",
      "key -> title",
      "key -> casino floor",
      "Q -> host menu (settled, pelvan Write, zendel)",
      "q -> host ended",
  };

  char pattern[] = "/tmp/bench_road_XXXXXX";
  const fs::path dir = mkdtemp(pattern);
  std::vector<Build> builds;
  for (int a = 1; a < argc; a += a == 1 ? 3 : 2) {
    Build build;
    build.bin = fs::absolute(argv[a]).string();
    const std::string package = fs::absolute(argv[a + 1]).string();
    build.host = (dir / ("wyrm" + std::to_string(builds.size() + 1))).string();
    build.stretch.resize(caller.size() + 1);
    TimedRun(build.bin + "/wyrmhold", {"--setup", build.host}, dir.string(), {});
    TimedRun(package + "/quillby", {}, package, {{"", "I3" + build.host + "\r4"}});
    if (!fs::exists(fs::path(build.host) / "ewcasino" / "tarnlip")) {
      std::fprintf(stderr, "the installation did not put tarnlip into %s/ewcasino\n",
                   build.host.c_str());
      return 1;
    }
    builds.push_back(build);
  }

  std::vector<double> floor, tree;
  for (Build& b : builds)  // warm-up
    TimedRun(b.bin + "/wyrmhold", {b.host, "1", "1", "--port", "1"}, b.host, caller);
  for (int i = 0; i < runs; ++i) {
    // The builds take turns visit by visit, so that the machine's load
    // falls on each alike.
    for (Build& b : builds) {
      const fs::path settled = fs::path(b.host) / "ewcasino" / "wyrmtmp.1";
      fs::remove(settled);
      std::vector<double> arrivals;
      b.road.push_back(TimedRun(b.bin + "/wyrmhold", {b.host, "1", "1", "--port", "1"}, b.host,
                                caller, &arrivals));
      arrivals.push_back(b.road.back());
      if (!fs::exists(settled)) {
        std::fprintf(stderr, "run %d of %s: the visit was not settled\n", i + 1, b.bin.c_str());
        return 1;
      }
      if (arrivals.size() != b.stretch.size()) {
        std::fprintf(stderr, "run %d of %s: the caller did not see every screen\n", i + 1,
                     b.bin.c_str());
        return 1;
      }
      for (size_t k = 0; k < arrivals.size(); ++k)
        b.stretch[k].push_back(arrivals[k] - (k == 0 ? 0 : arrivals[k - 1]));
    }
    double f = 0;
    for (int p = 0; p < 6; ++p) f += TimedRun(empty, {}, dir.string(), {});
    tree.push_back(TimedRun(emptyTree, {"host"}, dir.string(), {}));
    floor.push_back(f);
  }
  for (const Build& b : builds) {
    if (builds.size() > 1) std::printf("%s:\n", b.bin.c_str());
    std::printf("whole road, caller leaves at once: median %.2f ms over %d runs\n", Median(b.road),
                runs);
    std::printf("road / floor:                      %.2f (goal: at most 1.3)\n",
                Median(b.road) / Median(floor));
    std::printf("the caller's timeline, medians:\n");
    for (size_t k = 0; k < b.stretch.size(); ++k)
      std::printf("  %6.2f ms  %s\n", Median(b.stretch[k]), stretches[k]);
  }
  std::printf("floor, six empty static programs:  median %.2f ms\n", Median(floor));
  std::printf("the six nested as the road nests:  median %.2f ms (%.2f of the floor)\n",
              Median(tree), Median(tree) / Median(floor));
  fs::remove_all(dir);
  return 0;
}
