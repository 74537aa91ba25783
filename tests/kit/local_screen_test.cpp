// The local screen on a real terminal: the test door under tmux.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <thread>

#include "tests/kit/test_door.h"
#include "tests/support/run_program.h"

namespace {

std::string Shell(const std::string& command) {
  std::string out;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return out;
  char buffer[4096];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, n);
  pclose(pipe);
  return out;
}

// One tmux server of its own, with an 80 x 25 window running the door.
class TmuxDoor {
 public:
  // A server name of each door's own: a server just killed may still hold
  // its socket while the next door of the same test starts.
  static std::string NewSocketName() {
    static int doors = 0;
    return "ewc-kit-" + std::to_string(getpid()) + "-" + std::to_string(++doors);
  }
  // `parentStays`: the door runs as the child of a shell whose id is in
  // "ppid" (not in its place, as "pid"), so that the parent can be killed.
  TmuxDoor(const TempDir& dir, const std::string& argument, bool parentStays = false)
      : dir_(dir), socket_(NewSocketName()) {
    std::string run = parentStays ? "echo \\$\\$ > ppid; " + kTestDoor + " " + argument + "; true"
                                  : "echo \\$\\$ > pid; exec " + kTestDoor + " " + argument;
    std::string script = "cd '" + dir.path() + "' && stty -g > before && sh -c '" + run +
                         "'; echo \\$? > rc; stty -g > after; sleep 120";
    Tmux("new-session -d -x 80 -y 25 -s door \"" + script + "\"");
  }
  // A pane that runs `script` (in the test's folder) instead of the door.
  struct Script {
    std::string text;
  };
  TmuxDoor(const TempDir& dir, const Script& script) : dir_(dir), socket_(NewSocketName()) {
    Tmux("new-session -d -x 80 -y 25 -s door \"cd '" + dir.path() + "' && " + script.text + "\"");
  }
  ~TmuxDoor() { Tmux("kill-server"); }

  std::string Tmux(const std::string& args) const {
    return Shell("tmux -L " + socket_ + " " + args + " 2>/dev/null");
  }
  std::vector<std::string> Screen() const {
    std::vector<std::string> rows;
    std::istringstream in(Tmux("capture-pane -p -t door"));
    for (std::string row; std::getline(in, row);) rows.push_back(row);
    rows.resize(25);
    return rows;
  }
  // Waits until the screen shows `text` (or 5 seconds pass).
  bool WaitFor(const std::string& text) const {
    for (int i = 0; i < 100; ++i) {
      for (const std::string& row : Screen())
        if (row.find(text) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  bool WaitForExit() const {
    for (int i = 0; i < 100; ++i) {
      if (PathExists(dir_ / "after") && !ReadFileBytes(dir_ / "after").empty()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }
  void Keys(const std::string& keys) const { Tmux("send-keys -t door " + keys); }
  // The terminal's modes as `stty -g` gives them, read from outside the pane.
  std::string TerminalModes() const {
    std::string tty = Tmux("display -p -t door '#{pane_tty}'");
    while (!tty.empty() && tty.back() == '\n') tty.pop_back();
    return Shell("stty -g < " + tty);
  }

 private:
  const TempDir& dir_;
  std::string socket_;
};

class LocalScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (Shell("command -v tmux").empty()) GTEST_SKIP() << "tmux is not installed";
  }
};

TEST_F(LocalScreenTest, StatusLineAltCAndAltX) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
  TmuxDoor door(dir, "INFO.1");
  ASSERT_TRUE(door.WaitFor("Command?"));
  std::vector<std::string> screen = door.Screen();
  EXPECT_EQ(screen[0], "Hello John O'Brien-Smith Jr.");
  EXPECT_EQ(screen[23].substr(0, 20), " Kit Test Door  V0.1");
  EXPECT_EQ(screen[24].substr(0, 23), " John O'Brien-Smith Jr.");
  EXPECT_EQ(screen[24].substr(41, 10), "Local Mode");
  EXPECT_EQ(screen[24].substr(71, 8), " 20 min.");

  door.Keys("M-c");
  door.Keys("M");
  ASSERT_TRUE(door.WaitFor("Minutes20"));
  for (const std::string& row : door.Screen()) EXPECT_EQ(row.find("Chat"), std::string::npos);

  door.Keys("M-x");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "23\n");
  EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after"))
      << "terminal modes put back";
  for (const std::string& row : door.Screen()) EXPECT_EQ(row.find("Hanging"), std::string::npos);
}

TEST_F(LocalScreenTest, AltJRunsAShellAndComesBack) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
  TmuxDoor door(dir, "INFO.1");
  ASSERT_TRUE(door.WaitFor("Command?"));
  door.Keys("M-j");
  ASSERT_TRUE(door.WaitFor("Type EXIT to return to door"));
  door.Keys("'echo shell-was-here' Enter");
  ASSERT_TRUE(door.WaitFor("shell-was-here"));
  door.Keys("exit Enter");
  ASSERT_TRUE(door.WaitFor("The Sysop has Returned from DOS, Thanks for Waiting!"));
  EXPECT_TRUE(door.WaitFor("Local Mode"));
  // From row 1: CR LF, the message (its own CR LF first) and CR LF, as one
  // line: the next text starts on row 5.
  door.Keys("M");
  ASSERT_TRUE(door.WaitFor("Minutes20"));
  std::vector<std::string> screen = door.Screen();
  EXPECT_EQ(screen[2].substr(0, 14), "The Sysop has ");
  EXPECT_EQ(screen[3], "Type EXIT to return to door");
  EXPECT_EQ(screen[4].substr(0, 1), "M");
  EXPECT_EQ(screen[5].substr(0, 9), "Minutes20");
  door.Keys("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after"));
}

TEST_F(LocalScreenTest, ADoorRunAsAChildGivesTheScreenBack) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
  std::filesystem::create_symlink(kTestDoor, dir / "kit_test_door");
  TmuxDoor door(dir, "INFO.1");
  ASSERT_TRUE(door.WaitFor("Command?"));
  door.Keys("D");
  ASSERT_TRUE(door.WaitFor("Hello John"));
  door.Keys("Q");
  ASSERT_TRUE(door.WaitFor("Back"));
  std::vector<std::string> screen = door.Screen();
  EXPECT_EQ(screen[23].substr(0, 20), " Kit Test Door  V0.1");
  EXPECT_EQ(screen[24].substr(41, 10), "Local Mode");
  door.Keys("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after"));
}

TEST_F(LocalScreenTest, SignalsPutTheTerminalBack) {
  for (int signo : {SIGTERM, SIGSEGV}) {
    TempDir dir;
    WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
    TmuxDoor door(dir, "INFO.1");
    ASSERT_TRUE(door.WaitFor("Command?"));
    kill(std::stoi(ReadFileBytes(dir / "pid")), signo);
    ASSERT_TRUE(door.WaitForExit()) << signo;
    EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after")) << signo;
    EXPECT_EQ(ReadFileBytes(dir / "rc"), signo == SIGTERM ? "22\n" : "139\n");
  }
}

// Alt-X while the sysop has paused a file display with P ends the door at
// once; the x is not left as the answer to the next prompt.
TEST_F(LocalScreenTest, AltXDuringAPausedFileDisplayEndsTheDoor) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
  WriteFileBytes(dir / "show.txt", "The art of the entrance.\r\n");
  TmuxDoor door(dir, "INFO.1");
  ASSERT_TRUE(door.WaitFor("Command?"));
  door.Keys("Fp");  // one write: the P is there when the display looks at the keys
  ASSERT_TRUE(door.WaitFor("The art of the entrance."));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  int prompts = 0;
  for (const std::string& row : door.Screen()) prompts += row.find("Command?") != std::string::npos;
  EXPECT_EQ(prompts, 0) << "paused: the prompt after the file has not come";
  door.Keys("M-x");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "23\n");
  EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after"));
}

// The launcher killed under the sysop's eyes: the door ends as on carrier
// loss and gives the terminal back as it found it.
TEST_F(LocalScreenTest, ADoorWhoseParentIsKilledRestoresTheTerminal) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM0"));
  TmuxDoor door(dir, "INFO.1", true);
  ASSERT_TRUE(door.WaitFor("Command?"));
  std::string parent = ReadFileBytes(dir / "ppid");
  while (!parent.empty() && parent.back() == '\n') parent.pop_back();
  std::string children = ReadFileBytes("/proc/" + parent + "/task/" + parent + "/children");
  ASSERT_FALSE(children.empty());
  std::string child = children.substr(0, children.find(' '));
  auto running = [&] {
    std::string stat = ReadFileBytes("/proc/" + child + "/stat");
    size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] != 'Z';
  };
  ASSERT_TRUE(running());
  kill(std::stoi(parent), SIGKILL);
  // It shows the carrier-loss message for a second first; the rest is margin
  // for a loaded machine.
  for (int i = 0; i < 250 && running(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_FALSE(running()) << "the door plays on without its parent";
  EXPECT_TRUE(door.WaitFor("No Carrier, Communication Lost."));
  EXPECT_EQ(door.TerminalModes(), ReadFileBytes(dir / "before"));
}

// A port nobody listens on now.
int FreePort() {
  int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  close(fd);
  return ntohs(address.sin_port);
}

// True once something listens on `port` of the loopback address.
bool Listening(int port) {
  char hex[8];
  std::snprintf(hex, sizeof hex, ":%04X", port);
  std::istringstream table(ReadFileBytes("/proc/net/tcp"));
  for (std::string row; std::getline(table, row);)
    if (row.find(std::string("0100007F") + hex + " 00000000:0000 0A") != std::string::npos)
      return true;
  return false;
}

// A real telnet client on a raw telnet socket handed to the door, as a BBS
// that passes its socket does: the client goes into character mode without
// echoing locally, and its bytes never reach a prompt as keys.
TEST_F(LocalScreenTest, ARealTelnetClientOnARawSocket) {
  if (Shell("command -v socat").empty() || Shell("command -v telnet").empty())
    GTEST_SKIP() << "socat or telnet is not installed";
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  int port = FreePort();
  std::string server = "EWCASINO_TELNET=1 socat TCP-LISTEN:" + std::to_string(port) +
                       ",bind=127.0.0.1,reuseaddr EXEC:'" + kTestDoor +
                       " INFO.1',nofork; echo \\$? > rc; sleep 120";
  TmuxDoor door(dir, TmuxDoor::Script{server});
  for (int i = 0; i < 100 && !Listening(port); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(Listening(port));
  door.Tmux("new-window -t door -n caller \"telnet 127.0.0.1 " + std::to_string(port) +
            "; sleep 120\"");
  ASSERT_TRUE(door.WaitFor("Command?"));
  EXPECT_TRUE(door.WaitFor("Hello John O'Brien-Smith Jr."));
  door.Keys("L");  // character mode: the key goes at once, no Enter needed
  ASSERT_TRUE(door.WaitFor("Text:"));
  door.Keys("hello Up Down F5 Enter");
  ASSERT_TRUE(door.WaitFor("[hello]"));
  std::vector<std::string> screen = door.Screen();
  int fields = 0;
  for (const std::string& row : screen) {
    if (row.find("Text:") == std::string::npos) continue;
    ++fields;
    EXPECT_NE(row.find("Text: hello"), std::string::npos) << "echoed once, by the door: " << row;
  }
  EXPECT_EQ(fields, 1);
  door.Keys("Q");
  for (int i = 0; i < 100 && ReadFileBytes(dir / "rc").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "0\n");
}

TEST_F(LocalScreenTest, LocalModeWithoutACommandLine) {
  TempDir dir;
  TmuxDoor door(dir, "");
  ASSERT_TRUE(door.WaitFor("Command?"));
  std::vector<std::string> screen = door.Screen();
  EXPECT_EQ(screen[24].substr(0, 8), " Unknown");
  EXPECT_EQ(screen[24].substr(41, 10), "Local Mode");
  door.Keys("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "0\n");
}

TEST_F(LocalScreenTest, RemoteModeOnATerminalLeavesItsModesAsTheyWere) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  TmuxDoor door(dir, "INFO.1");
  ASSERT_TRUE(door.WaitFor("Command?"));
  for (const std::string& row : door.Screen())
    EXPECT_EQ(row.find("Local Mode"), std::string::npos) << "no status line in remote mode";
  door.Keys("M-x");  // no Alt keys for the caller: ESC and x are ignored at the prompt
  door.Keys("M");
  ASSERT_TRUE(door.WaitFor("Minutes20"));
  std::vector<std::string> screen = door.Screen();
  EXPECT_NE(std::find(screen.begin(), screen.end(), "Command? M"), screen.end())
      << "raw mode: the terminal itself echoes nothing";
  door.Keys("Q");
  ASSERT_TRUE(door.WaitForExit());
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "0\n");
  EXPECT_EQ(ReadFileBytes(dir / "before"), ReadFileBytes(dir / "after"));
}

// A real terminal answers the charset probe: tmux decodes UTF-8, so the
// remote caller on its pane gets the suits as UTF-8.
TEST_F(LocalScreenTest, ARealTerminalAnswersTheCharsetProbe) {
  TempDir dir;
  WriteFileBytes(dir / "info.1", TestDoorInfo("20", "COM1"));
  WriteFileBytes(dir / "show.txt", "\x03\x04\x05\x06");
  TmuxDoor door(dir, TmuxDoor::Script{"EWCASINO_CHARSET=auto " + kTestDoor +
                                      " INFO.1; echo \\$? > rc; sleep 120"});
  ASSERT_TRUE(door.WaitFor("Command?"));
  door.Keys("F");
  ASSERT_TRUE(door.WaitFor("Press S to Stop or P to Pause"));
  EXPECT_TRUE(door.WaitFor("\u2665\u2666\u2663\u2660"));
  door.Keys("Q");
  // The shell makes rc before it writes the status into it.
  for (int i = 0; i < 100 && ReadFileBytes(dir / "rc").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(ReadFileBytes(dir / "rc"), "0\n");
}

}  // namespace
