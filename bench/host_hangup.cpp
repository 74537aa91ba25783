// How promptly a hang-up ends a visit in the host's door mode: the host runs
// the casino installed by quillby for a caller who has reached the casino's
// floor, and the caller goes in one of the ways BBSes report it. Measured
// from the hang-up to the host's end, and to the last process of the visit's
// session gone. Every visit is checked to have been settled.
//
// Usage: bench_host_hangup [RUNS]   (after a build; the programs are found in build/bin)
// The exit status is 1 when a median is above the limit.

#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"

namespace {

using SteadyClock = std::chrono::steady_clock;
constexpr double kLimitMs = 1000;

struct Protocol {
  const char* name;
  LineCaller::Kind line;
  const char* dropFile;
  void (*hangUp)(LineCaller&);
};

double Ms(SteadyClock::time_point from) {
  return std::chrono::duration<double, std::milli>(SteadyClock::now() - from).count();
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 20;
  TempDir temp;
  const std::string host = temp / "wyrm";
  if (RunProgram("wyrmhold", {"--setup", host}, temp.path()).exitCode != 0) return 1;
  InstallWithQuillby(host);
  WriteFileBytes(temp / "DOOR.SYS", Crlf(DoorSys("COM1:", "1", "Tobble", "60", "GR", "")));
  WriteFileBytes(temp / "door32.sys", Crlf(Door32Sys("2", "5", "Tobble", "", "1", "60")));

  const Protocol protocols[] = {
      {"SIGHUP to the host (Synchronet, ENiGMA)", LineCaller::Kind::kPty, "DOOR.SYS",
       [](LineCaller& c) { c.Signal(SIGHUP); }},
      {"pty closed by the BBS (WWIV, Magicka)", LineCaller::Kind::kPty, "DOOR.SYS",
       [](LineCaller& c) { c.HangUp(); }},
      {"socket closed by the caller (DOOR32.SYS)", LineCaller::Kind::kSocket, "door32.sys",
       [](LineCaller& c) { c.HangUp(); }},
  };
  bool withinLimits = true;
  std::printf("%-44s %12s %12s %12s\n", "hang-up", "host ended", "all ended", "worst");
  for (const Protocol& protocol : protocols) {
    std::vector<double> hostEnded, allEnded;
    for (int run = 0; run < runs; ++run) {
      unlink(ResolvePath(host + "/ewcasino/wyrmtmp.1").c_str());
      LineCaller caller(protocol.line, "wyrmhold", {host, "--dropfile", temp / protocol.dropFile},
                        temp.path(), 5);
      bool floor = caller.WaitFor("Press a key");
      caller.Type(" ");
      floor = floor && caller.WaitFor("Smash a key");
      caller.Type(" ");
      floor = floor && caller.WaitFor("Your Command");
      if (!floor) {
        std::fprintf(stderr, "%s: the caller never reached the floor\n", protocol.name);
        return 1;
      }
      const auto start = SteadyClock::now();
      protocol.hangUp(caller);
      if (!caller.WaitExit(10000)) {
        std::fprintf(stderr, "%s: the host did not end\n", protocol.name);
        return 1;
      }
      hostEnded.push_back(Ms(start));
      if (!caller.SessionLeft(10000).empty()) {
        std::fprintf(stderr, "%s: processes were left\n", protocol.name);
        return 1;
      }
      allEnded.push_back(Ms(start));
      if (!PathExists(ResolvePath(host + "/ewcasino/wyrmtmp.1"))) {
        std::fprintf(stderr, "%s: the visit was not settled\n", protocol.name);
        return 1;
      }
    }
    std::printf("%-44s %9.1f ms %9.1f ms %9.1f ms\n", protocol.name, Median(hostEnded),
                Median(allEnded), *std::max_element(allEnded.begin(), allEnded.end()));
    withinLimits = withinLimits && Median(allEnded) <= kLimitMs;
  }
  std::printf("limit: median %.0f ms from the hang-up to the last process gone; %d runs each\n",
              kLimitMs, runs);
  return withinLimits ? 0 : 1;
}
