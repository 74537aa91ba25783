#include "tests/storm/storm_visit.h"

#include <poll.h>
#include <signal.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <thread>
#include <vector>

#include "command/command.h"
#include "platform/number_text.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/start_gate.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::microseconds;
using std::chrono::milliseconds;

// The launcher's line as it starts settling the visit.
const char kSettling[] = "Please wait while I load W.Y.R.M. back into memory";
// A caller with nothing to answer hangs up once nothing has come for this long.
constexpr milliseconds kStall(10000);
// How often the chain is looked at while a program is waited for.
constexpr microseconds kLookEvery(100);

// A process that has already gone gives an empty string, so a walk of the chain sees it as having
// no name and no children.
std::string ProcFile(pid_t pid, const std::string& name) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/" + name);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// Children of a single-threaded process (all the chain's programs are).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  // The kernel lists children per thread, and the first thread's id equals the process id, hence
  // the pid twice in the path.
  std::istringstream list(ProcFile(pid, "task/" + std::to_string(pid) + "/children"));
  std::vector<pid_t> children;
  for (pid_t child; list >> child;) children.push_back(child);
  return children;
}

std::string ProgramName(pid_t pid) {
  std::string comm = ProcFile(pid, "comm");
  if (!comm.empty() && comm.back() == '\n') comm.pop_back();
  return comm;
}

// The state letter of /proc/<pid>/stat; 'X' once the process is gone.
char StateLetter(pid_t pid) {
  char state = 'X';
  pid_t session = 0;
  return ProcessState(pid, state, session) ? state : 'X';
}

// SIGKILL of one program of the chain, whole. A sanitizer build checks for
// leaks at exit from a helper task the program clones (its child, of its
// name), which stops the program with ptrace and scans its memory; killed
// alone, the program leaves that helper writing a report on a program that is
// gone. So the program is stopped first, which keeps it from starting a
// helper while one is looked for, then its helpers are killed, then it.
void KillProgram(pid_t pid, const std::string& program) {
  kill(pid, SIGSTOP);
  // Stopped ('T'), held by a helper's ptrace ('t') or already ended; a
  // program in an uninterruptible wait stops when that wait ends.
  const Clock::time_point giveUp = Clock::now() + milliseconds(1000);
  for (char state = StateLetter(pid);
       state != 'T' && state != 't' && state != 'Z' && state != 'X' && Clock::now() < giveUp;
       state = StateLetter(pid)) {
    std::this_thread::sleep_for(kLookEvery);
  }
  for (pid_t helper : ChildrenOf(pid))
    if (ProgramName(helper) == program) kill(helper, SIGKILL);
  kill(pid, SIGKILL);
}

// Null for a fault aimed at no single program; fire() handles those faults in cases of their own
// before it asks.
const char* VictimOf(Fault fault) {
  switch (fault) {
    case Fault::kKillHost:
      return "wyrmhold";
    case Fault::kKillLauncher:
      return "tarnlip";
    case Fault::kKillCasino:
      return "vexmoor";
    case Fault::kKillBridge:
      return "pelvan";
    default:
      return nullptr;
  }
}

long long MsBetween(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration_cast<milliseconds>(to - from).count();
}

// The programs of the chain running under `root` (root included) that run
// `program`.
std::vector<pid_t> RunningUnder(pid_t root, const std::string& program) {
  std::vector<pid_t> found;
  std::vector<pid_t> todo = {root};
  while (!todo.empty()) {
    const pid_t pid = todo.back();
    todo.pop_back();
    if (ProgramName(pid) == program) found.push_back(pid);
    for (pid_t child : ChildrenOf(pid)) todo.push_back(child);
  }
  return found;
}

}  // namespace

const char* FaultName(Fault fault) {
  switch (fault) {
    case Fault::kNone:
      return "none";
    case Fault::kKillHost:
      return "SIGKILL wyrmhold";
    case Fault::kKillLauncher:
      return "SIGKILL tarnlip";
    case Fault::kKillCasino:
      return "SIGKILL vexmoor";
    case Fault::kKillBridge:
      return "SIGKILL pelvan";
    case Fault::kHangUp:
      return "SIGHUP+SIGTERM to the group";
    case Fault::kCarrierLoss:
      return "carrier loss (input closed)";
    case Fault::kLineGone:
      return "carrier loss (line closed)";
    case Fault::kKillParentAtStart:
      return "SIGKILL of the parent at its child's start";
  }
  return "?";
}

VisitRun RunStormVisit(const std::string& hostDir, int node, int player, StormCaller& caller,
                       const FaultPlan& fault, const std::function<void()>& atFirstFloor,
                       int deadlineMs) {
  signal(SIGPIPE, SIG_IGN);
  VisitRun run;
  const Clock::time_point start = Clock::now();
  const Clock::time_point deadline = start + milliseconds(deadlineMs);
  // The gated visit's host is started through env(1), which becomes it.
  const bool gated = fault.fault == Fault::kKillParentAtStart;
  std::optional<StartGate> gate;
  if (gated) gate.emplace();
  std::vector<std::string> args = {hostDir, IntText(node), IntText(player), "--port", "1"};
  std::string path = BinDir() + "/wyrmhold";
  if (gated) {
    args.insert(
        args.begin(),
        {std::string(kStartGateVariable) + "=" + fault.program + ":" + gate->folder(), path});
    path = "/usr/bin/env";
  }
  StartedProgram program = StartProgram(path, args, hostDir);
  const pid_t group = program.pid;

  std::string pending;  // the screen since the caller's last answer
  std::string keys;
  size_t written = 0;
  bool reachedFloor = false;
  bool settling = false;
  Clock::time_point lastOutput = start;
  std::optional<Clock::time_point> faultAt, termAt, hangUpAt;
  bool faultFired = fault.fault == Fault::kNone || gated;
  std::string gateText;

  auto note = [&](const std::string& text) {
    run.faultNote += (run.faultNote.empty() ? "" : "; ") + text + " at " +
                     IntText(MsBetween(start, Clock::now())) + " ms";
  };
  auto closeLine = [&](bool output) {
    CloseFd(program.in);
    if (output) CloseFd(program.out);
  };
  auto fire = [&] {
    faultFired = true;
    switch (fault.fault) {
      case Fault::kNone:
        return;
      case Fault::kHangUp:
        kill(-group, SIGHUP);
        termAt = Clock::now() + milliseconds(fault.termAfterMs);
        run.faultDelivered = true;
        note("SIGHUP to the group");
        break;
      case Fault::kCarrierLoss:
      case Fault::kLineGone:
        closeLine(fault.fault == Fault::kLineGone);
        run.faultDelivered = true;
        note(FaultName(fault.fault));
        return;
      default: {
        const std::vector<pid_t> victims = RunningUnder(group, VictimOf(fault.fault));
        if (victims.empty()) {
          note(std::string(VictimOf(fault.fault)) + " not running");
          return;
        }
        KillProgram(victims.front(), VictimOf(fault.fault));
        run.faultDelivered = true;
        note(FaultName(fault.fault));
        // The caller goes on answering whatever the line shows: a casino
        // that outlived its launcher would take keys meant for the host, and
        // the hands it played would be ones nobody saw.
        break;
      }
    }
    hangUpAt = Clock::now() + milliseconds(fault.hangUpAfterMs);
  };

  for (;;) {
    Clock::time_point now = Clock::now();
    if (now >= deadline) {
      run.hung = true;
      kill(-group, SIGKILL);
      break;
    }
    if (!faultFired && !faultAt) {
      bool due = false;
      switch (fault.moment) {
        case Moment::kAfterAnswer:
          due = caller.answers() >= fault.afterAnswer;
          break;
        case Moment::kAtSettlement:
          due = settling;
          break;
        case Moment::kWhenRunning:
          due = (!fault.fromSettlement || settling) && !RunningUnder(group, fault.program).empty();
          if (due) note(fault.program + " seen");
          break;
      }
      if (due) faultAt = now + microseconds(fault.delayUs);
    }
    if (faultAt && !faultFired && now >= *faultAt) fire();
    if (termAt && now >= *termAt) {
      kill(-group, SIGTERM);
      termAt.reset();
      note("SIGTERM to the group");
    }
    if (hangUpAt && now >= *hangUpAt) {
      closeLine(false);
      hangUpAt.reset();
    }
    if (program.in >= 0 && written == keys.size()) {
      if (caller.leftTheHost()) CloseFd(program.in);
      if (now - lastOutput >= kStall) {
        run.stalled = true;
        CloseFd(program.in);
      }
    }
    if (program.out < 0 && program.err < 0) break;

    // Sleep until the next thing to do.
    Clock::time_point wake = std::min(deadline, lastOutput + kStall);
    for (const auto& at : {faultAt, termAt, hangUpAt})
      if (at) wake = std::min(wake, *at);
    if (!faultFired && !faultAt && fault.moment == Moment::kWhenRunning &&
        (!fault.fromSettlement || settling))
      wake = std::min(wake, now + kLookEvery);
    const auto wait = std::chrono::duration_cast<std::chrono::nanoseconds>(
        std::max(wake - now, Clock::duration::zero()));
    const timespec timeout{static_cast<time_t>(wait.count() / 1000000000),
                           static_cast<long>(wait.count() % 1000000000)};
    pollfd fds[4];
    nfds_t n = 0;
    int inSlot = -1, outSlot = -1, errSlot = -1, gateSlot = -1;
    if (gate && gate->started() >= 0) {
      gateSlot = static_cast<int>(n);
      fds[n++] = {gate->started(), POLLIN, 0};
    }
    if (program.in >= 0 && written < keys.size()) {
      inSlot = static_cast<int>(n);
      fds[n++] = {program.in, POLLOUT, 0};
    }
    if (program.out >= 0) {
      outSlot = static_cast<int>(n);
      fds[n++] = {program.out, POLLIN, 0};
    }
    if (program.err >= 0) {
      errSlot = static_cast<int>(n);
      fds[n++] = {program.err, POLLIN, 0};
    }
    if (ppoll(fds, n, &timeout, nullptr) < 0 && errno != EINTR) break;

    if (gateSlot >= 0 && fds[gateSlot].revents != 0) {
      char buffer[32];
      const ssize_t got = read(gate->started(), buffer, sizeof buffer);
      if (got > 0) gateText.append(buffer, static_cast<size_t>(got));
      if (gateText.find('\n') != std::string::npos) {
        // The child waits at the gate: its parent goes, then it goes on.
        std::istringstream ids(gateText);
        pid_t parent = 0, child = 0;
        ids >> parent >> child;
        kill(parent, SIGKILL);
        while (!HasEnded(parent)) std::this_thread::sleep_for(microseconds(100));
        gate->Open();
        CloseFd(gate->started());
        // The child ends without its program, or runs it: its name then
        // becomes the program's.
        const Clock::time_point giveUp = Clock::now() + milliseconds(5000);
        while (!HasEnded(child) && Clock::now() < giveUp) {
          std::string comm = ProcFile(child, "comm");
          if (!comm.empty() && comm.back() == '\n') comm.pop_back();
          if (comm == fault.program) {
            run.orphanRan = true;
            break;
          }
          std::this_thread::sleep_for(microseconds(100));
        }
        run.faultDelivered = true;
        note("SIGKILL of " + fault.program + "'s parent at its start");
        hangUpAt = Clock::now() + milliseconds(fault.hangUpAfterMs);
      } else if (got <= 0 && errno != EAGAIN && errno != EINTR) {
        CloseFd(gate->started());
      }
    }
    if (inSlot >= 0 && fds[inSlot].revents != 0) {
      const ssize_t w = write(program.in, keys.data() + written, keys.size() - written);
      if (w > 0) written += static_cast<size_t>(w);
      if (w < 0 && errno != EAGAIN && errno != EINTR) CloseFd(program.in);
    }
    if (errSlot >= 0 && fds[errSlot].revents != 0 && !Drain(program.err, run.errors))
      CloseFd(program.err);
    if (outSlot >= 0 && fds[outSlot].revents != 0) {
      const size_t before = run.screen.size();
      if (!Drain(program.out, run.screen)) CloseFd(program.out);
      if (run.screen.size() > before) {
        lastOutput = Clock::now();
        pending.append(run.screen, before);
        if (!settling && pending.find(kSettling) != std::string::npos) settling = true;
      }
    }
    // The caller answers once its last keys have gone; once the line is
    // closed there is nobody left to answer.
    if (program.in >= 0 && written == keys.size() && !pending.empty()) {
      if (std::optional<StormCaller::Answer> answer = caller.AnswerScreen(pending)) {
        if (answer->prompt == Prompt::kFloor && !reachedFloor) {
          reachedFloor = true;
          // Only while the chain is whole: a fault that struck as the
          // floor was drawn may already have the launcher settling.
          if (atFirstFloor && !run.faultDelivered) {
            atFirstFloor();
            lastOutput = Clock::now();
          }
        }
        keys += answer->keys;
        pending.clear();
      }
    }
  }
  CloseFd(program.in);
  CloseFd(program.out);
  CloseFd(program.err);
  int status = 0;
  while (waitpid(group, &status, 0) < 0 && errno == EINTR) {
  }
  run.exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  run.ms = MsBetween(start, Clock::now());
  return run;
}
