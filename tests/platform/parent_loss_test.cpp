// A parent lost at the very moment its child starts, with the real programs:
// the start gate holds the child between fork and exec, the test kills the
// parent there, and the child must end without ever running its program (it
// would otherwise share the caller's line with whoever took it over).
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <functional>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "command/command.h"
#include "platform/number_text.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/start_gate.h"

namespace {

// Waits at `gate` for the child to arrive, kills its parent with SIGKILL,
// and lets the child go once the parent has ended. The parent's process id,
// or -1 when no child came within ten seconds.
pid_t KillParentAtChildStart(StartGate& gate) {
  pollfd ready{gate.started(), POLLIN, 0};
  std::string text;
  while (text.find('\n') == std::string::npos && poll(&ready, 1, 10000) == 1) {
    char buffer[32];
    ssize_t n = read(gate.started(), buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<size_t>(n));
  }
  if (text.find('\n') == std::string::npos) return -1;
  const pid_t parent = static_cast<pid_t>(std::stol(text));
  kill(parent, SIGKILL);
  while (!HasEnded(parent)) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  gate.Open();
  return parent;
}

// The exit statuses of every orphan handed to this process, once all have ended.
std::vector<int> ReapOrphans() {
  std::vector<int> statuses;
  int status = 0;
  pid_t pid;
  while ((pid = waitpid(-1, &status, 0)) > 0 || (pid < 0 && errno == EINTR)) {
    if (pid > 0)
      statuses.push_back(WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status));
  }
  return statuses;
}

class ParentLossTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Orphans of the programs come to the test, which sees how they ended.
    ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    host = temp / "wyrm";
    ASSERT_EQ(SetUpCasinoHost(host), "");
  }
  void TearDown() override { prctl(PR_SET_CHILD_SUBREAPER, 0); }

  TempDir temp;
  std::string host;
};

// The launcher killed as the casino starts, and the host killed as the
// launcher starts: the child never runs, every time, and the caller's keys
// reach only the program that is left.
TEST_F(ParentLossTest, AChildWhoseParentDiedAtItsStartNeverRuns) {
  struct Case {
    std::string child;
    std::vector<CallerStep> caller;
    int hostExit;
  };
  const std::vector<Case> cases = {
      // The host takes the line back and shows its list again.
      {"vexmoor", {{"Your choice: ", "1"}, {"Your choice: ", "q"}}, 0},
      // The host itself is gone: nothing is left on the line.
      {"tarnlip", {{"Your choice: ", "1"}}, 128 + SIGKILL},
  };
  for (const Case& c : cases) {
    for (int round = 0; round < 10; ++round) {
      SCOPED_TRACE(c.child + " round " + std::to_string(round));
      StartGate gate;
      ScopedEnvironment gated(kStartGateVariable, (c.child + ":" + gate.folder()).c_str());
      std::future<pid_t> strike =
          std::async(std::launch::async, KillParentAtChildStart, std::ref(gate));
      ProgramResult r = RunWithCaller("wyrmhold", {host, "1", "1", "--port", "1"}, host, c.caller);
      EXPECT_GT(strike.get(), 0);
      EXPECT_FALSE(r.timedOut) << r.out << r.err;
      EXPECT_EQ(r.exitCode, c.hostExit) << r.err;
      EXPECT_EQ(r.out.find("Press a key"), std::string::npos) << r.out;  // the casino's entrance
      // Exactly the one child, ended by the check before its program ran.
      EXPECT_EQ(ReapOrphans(), std::vector<int>{128 + SIGHUP});
    }
  }
}

// The door's own check at its start: a launcher told it was started by a
// process that is not its parent (that one has gone) ends as on carrier loss
// and starts no casino on the line.
TEST_F(ParentLossTest, ADoorWhoseParentIsNotTheOneThatStartedItStartsNoCasino) {
  // A visit first leaves the casino the drop file's copy.
  ProgramResult first = RunWithCaller("wyrmhold", {host, "1", "1", "--port", "1"}, host,
                                      {{"Your choice: ", "1"},
                                       {"Press a key", " "},
                                       {"Smash a key", " "},
                                       {"Your Command", "Q"},
                                       {"Your choice: ", "q"}});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  ScopedEnvironment gone(kParentVariable, "1");
  ProgramResult r = RunProgram("tarnlip", {"INFO.1"}, host + "/ewcasino", "  Q");
  EXPECT_EQ(r.exitCode, 22) << r.err;  // carrier loss
  EXPECT_EQ(r.out.find("Press a key"), std::string::npos) << r.out;
  const std::string log = ReadFileBytes(host + "/ewcasino/ewcasino.log");
  EXPECT_NE(log.find("ended carrier gold 25000+120000 -> 25000+120000 net 0\r\n"),
            std::string::npos)
      << log;
}

}  // namespace
