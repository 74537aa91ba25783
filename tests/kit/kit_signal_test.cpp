// SIGHUP and SIGTERM: noted at once, acted on at the next key wait only; a
// caller who stops reading, and a door whose parent is killed.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "kit/session_end.h"
#include "tests/kit/test_door.h"
#include "tests/support/run_program.h"

namespace {

using Steady = std::chrono::steady_clock;

// The test door with its standard streams held open by the test.
class LiveDoor {
 public:
  // `nonBlocking`: the door's ends of both pipes are handed over non-blocking.
  explicit LiveDoor(const std::string& cwd, bool nonBlocking = false) {
    int in[2], out[2];
    if (pipe(in) != 0 || pipe(out) != 0) throw std::runtime_error("pipe");
    if (nonBlocking) {
      fcntl(in[0], F_SETFL, O_NONBLOCK);
      fcntl(out[1], F_SETFL, O_NONBLOCK);
    }
    pid_ = fork();
    if (pid_ == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      close(in[0]);
      close(in[1]);
      close(out[0]);
      close(out[1]);
      signal(SIGPIPE, SIG_DFL);
      if (chdir(cwd.c_str()) != 0) _exit(126);
      execl(kTestDoor.c_str(), kTestDoor.c_str(), "INFO.1", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(in[0]);
    close(out[1]);
    input_ = in[1];
    output_ = out[0];
  }
  ~LiveDoor() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (input_ >= 0) close(input_);
    close(output_);
  }

  void Type(const std::string& keys) {
    if (write(input_, keys.data(), keys.size()) != static_cast<ssize_t>(keys.size()))
      throw std::runtime_error("write");
  }
  // Reads what the door sent until `text` has arrived (or 5 seconds passed).
  bool WaitFor(const std::string& text) {
    auto until = Steady::now() + std::chrono::seconds(5);
    while (out_.find(text) == std::string::npos && Steady::now() < until) {
      struct pollfd p {
        output_, POLLIN, 0
      };
      if (poll(&p, 1, 100) <= 0) continue;
      char buffer[4096];
      ssize_t n = read(output_, buffer, sizeof buffer);
      if (n <= 0) break;
      out_.append(buffer, static_cast<size_t>(n));
    }
    return out_.find(text) != std::string::npos;
  }
  void Signal(int signo) { kill(pid_, signo); }
  // The caller hangs up: the door's input ends.
  void CloseInput() {
    close(input_);
    input_ = -1;
  }
  // The exit status, or -1 when the door is still running after `ms`.
  int WaitExit(int ms) {
    auto until = Steady::now() + std::chrono::milliseconds(ms);
    while (Steady::now() < until) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return -1;
  }
  const std::string& out() const { return out_; }

 private:
  pid_t pid_ = -1;
  int input_ = -1;
  int output_ = -1;
  std::string out_;
};

const std::string kInfo = "1\r\n3\r\nx\r\ny\r\n20\r\n`4Bob\r\njohn\r\ndoe\r\nCOM1\r\n9600\r\n";

TEST(DoorSignals, HangupAtAPromptEndsWithinASecond) {
  for (int signo : {SIGHUP, SIGTERM}) {
    TempDir dir;
    WriteFileBytes(dir / "info.1", kInfo);
    LiveDoor door(dir.path());
    ASSERT_TRUE(door.WaitFor("Command? "));
    auto sent = Steady::now();
    door.Signal(signo);
    EXPECT_EQ(door.WaitExit(1000), ExitStatusOf(SessionEnd::kCarrier)) << signo;
    EXPECT_LT(Steady::now() - sent, std::chrono::milliseconds(1000));
  }
}

TEST(DoorSignals, HangupDuringATickWaitIsActedOnAtTheNextKeyWait) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", kInfo);
  LiveDoor door(dir.path());
  ASSERT_TRUE(door.WaitFor("Command? "));
  door.Type("W");
  ASSERT_TRUE(door.WaitFor("W\r\n"));  // sent as the one-second wait begins
  auto sent = Steady::now();
  door.Signal(SIGHUP);
  EXPECT_EQ(door.WaitExit(3000), ExitStatusOf(SessionEnd::kCarrier));
  EXPECT_GT(Steady::now() - sent, std::chrono::milliseconds(600)) << "the wait ran to its end";
  EXPECT_TRUE(door.WaitFor("W\r\nCommand? ")) << "back at the prompt before it ended";
}

TEST(DoorSignals, NonBlockingStreamsAreWaitedOnNotTakenForAHangUp) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", kInfo);
  const std::string art(300000, 'z');  // far more than a pipe holds
  WriteFileBytes(dir / "show.txt", art);
  LiveDoor door(dir.path(), true);
  ASSERT_TRUE(door.WaitFor("Command? "));
  door.Type("F");
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // a slow reader
  ASSERT_TRUE(door.WaitFor(art + "Command? "));
  door.Type("Q");
  EXPECT_TRUE(door.WaitFor(art + "Command? Q\r\n\x1b[0m"));
  EXPECT_EQ(door.WaitExit(2000), 0);
}

// A dead connection whose buffers are full: the door's writes would block,
// and a door blocked in write() sees neither its timers nor the end of input.
TEST(DoorSignals, ACallerWhoStopsReadingCannotHangTheDoor) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", kInfo);
  WriteFileBytes(dir / "show.txt", std::string(300000, 'z'));  // far more than a pipe holds
  LiveDoor door(dir.path());
  ASSERT_TRUE(door.WaitFor("Command? "));
  door.Type("F");  // from here on nothing the door sends is read
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  auto closed = Steady::now();
  door.CloseInput();
  EXPECT_EQ(door.WaitExit(1000), ExitStatusOf(SessionEnd::kCarrier));
  EXPECT_LT(Steady::now() - closed, std::chrono::milliseconds(1000));
}

// The launcher killed with SIGKILL: the casino it started must not play on
// on the caller's line.
TEST(DoorSignals, ADoorWhoseParentIsKilledEndsAsOnCarrierLoss) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", kInfo);
  // The door becomes this test's child when its parent goes, so its end can
  // be waited for.
  ASSERT_EQ(prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
  int in[2], out[2], pids[2];
  ASSERT_EQ(pipe(in), 0);
  ASSERT_EQ(pipe(out), 0);
  ASSERT_EQ(pipe(pids), 0);
  pid_t parent = fork();
  if (parent == 0) {
    pid_t child = fork();
    if (child == 0) {
      dup2(in[0], STDIN_FILENO);
      dup2(out[1], STDOUT_FILENO);
      if (chdir(dir.path().c_str()) != 0) _exit(126);
      execl(kTestDoor.c_str(), kTestDoor.c_str(), "INFO.1", static_cast<char*>(nullptr));
      _exit(127);
    }
    ssize_t ignored = write(pids[1], &child, sizeof child);
    (void)ignored;
    for (;;) pause();
  }
  close(in[0]);
  close(out[1]);
  pid_t child = -1;
  ASSERT_EQ(read(pids[0], &child, sizeof child), static_cast<ssize_t>(sizeof child));
  std::string seen;
  auto until = Steady::now() + std::chrono::seconds(5);
  while (seen.find("Command? ") == std::string::npos && Steady::now() < until) {
    char buffer[4096];
    struct pollfd p {
      out[0], POLLIN, 0
    };
    if (poll(&p, 1, 100) > 0) {
      ssize_t n = read(out[0], buffer, sizeof buffer);
      if (n > 0) seen.append(buffer, static_cast<size_t>(n));
    }
  }
  ASSERT_NE(seen.find("Command? "), std::string::npos);
  auto killed = Steady::now();
  kill(parent, SIGKILL);
  waitpid(parent, nullptr, 0);
  int status = -1;
  pid_t ended = 0;
  while (ended == 0 && Steady::now() - killed < std::chrono::seconds(3)) {
    ended = waitpid(child, &status, WNOHANG);
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  auto took = Steady::now() - killed;
  if (ended == 0) {
    kill(child, SIGKILL);
    waitpid(child, &status, 0);
  }
  prctl(PR_SET_CHILD_SUBREAPER, 0);
  close(in[1]);
  close(out[0]);
  close(pids[0]);
  close(pids[1]);
  ASSERT_EQ(ended, child) << "the door plays on after its parent has gone";
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), ExitStatusOf(SessionEnd::kCarrier));
  EXPECT_LT(took, std::chrono::milliseconds(1000));
}

}  // namespace
