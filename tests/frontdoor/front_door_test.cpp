// The front door run for real: the host behind Debian's super-server
// (systemd-socket-activate in inetd mode, a process per connection, as a
// systemd socket with Accept=yes runs it), callers on real telnet
// connections over loopback, and the same host behind OpenSSH's sshd.
#include <gtest/gtest.h>
#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "host/bbs_door.h"
#include "host/host_game.h"
#include "host/passwords.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/host_player.h"
#include "terminal/charset_probe.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/line_caller.h"
#include "tests/support/run_program.h"
#include "tests/support/telnet_caller.h"

namespace {

using namespace std::string_literals;

const char kSuperServer[] = "/usr/bin/systemd-socket-activate";

class FrontDoorCall : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!PathExists(kSuperServer)) GTEST_SKIP() << kSuperServer << " is not installed";
    host = temp / "wyrm";
    SetUpHostGame(host);
    ProgramResult install = InstallWithQuillby(host);
    ASSERT_NE(install.out.find("Installation Complete!"), std::string::npos) << install.out;
  }

  void TearDown() override {
    if (server.pid > 0) {
      kill(-server.pid, SIGTERM);
      waitpid(server.pid, nullptr, 0);
    }
    CloseFd(server.in);
    CloseFd(server.out);
    CloseFd(server.err);
  }

  // The super-server on a free loopback port, a front door per connection.
  void Listen(const std::vector<std::string>& options = {}) {
    port = FreeLoopbackPort();
    std::vector<std::string> args = {"-l",
                                     "127.0.0.1:" + std::to_string(port),
                                     "-a",
                                     "--inetd",
                                     BinDir() + "/wyrmhold",
                                     host,
                                     "--front-door",
                                     "--telnet"};
    args.insert(args.end(), options.begin(), options.end());
    server = StartProgram(kSuperServer, args, temp.path());
  }

  // What the front doors wrote to standard error (the super-server's), once
  // it holds a match of `pattern`; everything so far when none came in time.
  std::string ErrorsOnceThey(const std::string& pattern, int timeoutMs = 10000) {
    const std::regex wanted(pattern);
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!std::regex_search(errors, wanted) && std::chrono::steady_clock::now() < until) {
      pollfd p{server.err, POLLIN, 0};
      poll(&p, 1, 50);
      Drain(server.err, errors);
    }
    return errors;
  }

  void SignUp(TelnetCaller& caller, const std::string& name, const std::string& password) {
    ASSERT_TRUE(caller.WaitFor("Name: ")) << caller.screen();
    caller.Type(name + "\r");
    ASSERT_TRUE(caller.WaitFor("Create it (Y/N)? ")) << caller.screen();
    caller.Type("y");
    ASSERT_TRUE(caller.WaitFor("Choose a password: "));
    caller.Type(password + "\r");
    ASSERT_TRUE(caller.WaitFor("Type it again: "));
    caller.Type(password + "\r");
  }

  void ToTheFloor(TelnetCaller& caller) {
    ASSERT_TRUE(caller.WaitFor("Press a key")) << caller.screen();
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor("Smash a key"));
    caller.Type(" ");
    ASSERT_TRUE(caller.WaitFor("Your Command")) << caller.screen();
  }

  // From the casino's floor back to the host's menu, and away.
  void Leave(TelnetCaller& caller) {
    caller.Type("R");
    ASSERT_TRUE(caller.WaitFor("Your choice: ")) << caller.screen();
    caller.Type("Q");
    ASSERT_TRUE(caller.WaitFor("Farewell.")) << caller.screen();
  }

  // The character called `name` in player.dat: its record, or -1.
  int RecordOf(const std::string& name) {
    RecordFile players(host + "/player.dat", host_player_layout::kSize);
    for (int64_t i = 0; i < players.RecordCount(); ++i)
      if (HostPlayerRecord(players.Read(i)).hostName() == name) return static_cast<int>(i);
    return -1;
  }
  HostPlayerRecord Record(int number) {
    RecordFile players(host + "/player.dat", host_player_layout::kSize);
    return HostPlayerRecord(players.Read(number));
  }

  TempDir temp;
  std::string host;
  int port = 0;
  StartedProgram server;
  std::string errors;
};

// A new caller signs up, plays a hand of Black Jack and leaves; called again,
// the same character is theirs after its password.
TEST_F(FrontDoorCall, SignUpPlayAHandLeaveAndCallAgain) {
  Listen();
  {
    TelnetCaller caller;
    ASSERT_TRUE(caller.Connect(port));
    SignUp(caller, "Alice", "open sesame");
    ToTheFloor(caller);
    caller.Type("B");
    ASSERT_TRUE(caller.WaitFor("Black Jack ("));
    caller.Type("B10\rS");
    ASSERT_TRUE(caller.WaitFor("Dealer has")) << caller.screen();
    caller.Type("L");
    ASSERT_TRUE(caller.WaitFor("Your Command"));
    Leave(caller);
    // No BBS stands behind the front door: its menu's Q hangs up.
    EXPECT_NE(caller.screen().find(AddOnListText(ReadAddOnList(host), "Hang up")),
              std::string::npos)
        << caller.screen();
    EXPECT_EQ(caller.screen().find("BBS"), std::string::npos) << caller.screen();
  }
  const int alice = RecordOf("Alice");
  ASSERT_EQ(alice, 4);  // after the demo's four
  const int32_t net = Record(alice).goldInHand() - 500;
  EXPECT_TRUE(net == -10 || net == 0 || net == 10 || net == 20) << net;
  EXPECT_EQ(Record(alice).level(), 1);

  // The passwords file: the owner's only, and no password in it.
  struct stat st;
  ASSERT_EQ(stat((host + "/passwords").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  const std::string passwords = ReadFileBytes(host + "/passwords");
  EXPECT_TRUE(std::regex_match(passwords, std::regex("Alice:\\$y\\$[./0-9A-Za-z$]+\n")))
      << passwords;
  EXPECT_EQ(passwords.find("sesame"), std::string::npos);

  TelnetCaller again;
  ASSERT_TRUE(again.Connect(port));
  ASSERT_TRUE(again.WaitFor("Name: "));
  again.Type("alice\r");
  ASSERT_TRUE(again.WaitFor("Password: "));
  again.Type("open sesame\r");
  ToTheFloor(again);
  EXPECT_NE(again.screen().find("Alice?"), std::string::npos);
  Leave(again);
  EXPECT_EQ(RecordOf("Alice"), alice);
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(players.RecordCount(), 5);
}

TEST_F(FrontDoorCall, ThreeWrongPasswordsEndTheCall) {
  ASSERT_TRUE(AddPassword(host, "Alice", HashPassword("right")));
  Listen();
  TelnetCaller caller;
  ASSERT_TRUE(caller.Connect(port));
  ASSERT_TRUE(caller.WaitFor("Name: "));
  caller.Type("Alice\r");
  for (const char* wrong : {"wrong", "Right", "right "}) {
    ASSERT_TRUE(caller.WaitFor("Password: "));
    caller.Type(std::string(wrong) + "\r");
  }
  ASSERT_TRUE(caller.WaitFor("Wrong password. Goodbye.\r\n")) << caller.screen();
  EXPECT_FALSE(caller.WaitFor("Name: ", 5000));  // the line is closed, not asked again
  const std::string line =
      "front door, caller at 127\\.0\\.0\\.1:[0-9]+: 3 wrong passwords for Alice";
  EXPECT_TRUE(std::regex_search(ErrorsOnceThey(line), std::regex("wyrmhold: " + line + "\n")))
      << errors;
  EXPECT_TRUE(std::regex_match(
      ReadFileBytes(host + "/wyrmhold.log"),
      std::regex("[0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2} " + line + "\r\n")));
  EXPECT_EQ(RecordOf("Alice"), -1);
}

// inetd hands the connection over as standard error too (socat's
// "stderr" here): the host's errors must reach its log, never the caller.
TEST_F(FrontDoorCall, AsInetdHandsTheConnectionOver) {
  if (!PathExists("/usr/bin/socat")) GTEST_SKIP() << "socat is not installed";
  ASSERT_TRUE(AddPassword(host, "Alice", HashPassword("right")));
  port = FreeLoopbackPort();
  server = StartProgram(
      "/usr/bin/socat",
      {"TCP-LISTEN:" + std::to_string(port) + ",bind=127.0.0.1,reuseaddr,fork",
       "EXEC:" + BinDir() + "/wyrmhold " + host + " --front-door --telnet,nofork,stderr"},
      temp.path());
  TelnetCaller caller;
  ASSERT_TRUE(caller.Connect(port));
  ASSERT_TRUE(caller.WaitFor("Name: "));
  caller.Type("Alice\r");
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(caller.WaitFor("Password: "));
    caller.Type("wrong\r");
  }
  ASSERT_TRUE(caller.WaitFor("Wrong password. Goodbye.\r\n"));
  EXPECT_FALSE(caller.WaitFor("wyrmhold", 5000));
  const std::string shown = caller.screen();
  const std::string last = "Password: \r\nWrong password. Goodbye.\r\n";
  ASSERT_GE(shown.size(), last.size());
  EXPECT_EQ(shown.substr(shown.size() - last.size()), last);
  EXPECT_NE(ReadFileBytes(host + "/wyrmhold.log").find("3 wrong passwords for Alice"),
            std::string::npos);
}

// The front door's own errors: the log has the why, the caller one sentence.
TEST_F(FrontDoorCall, AFailingFileEndsTheCallWithOneSentence) {
  std::filesystem::create_directory(host + "/passwords");  // no file to read
  Listen();
  TelnetCaller caller;
  ASSERT_TRUE(caller.Connect(port));
  ASSERT_TRUE(caller.WaitFor("Name: "));
  caller.Type("Alice\r");
  ASSERT_TRUE(caller.WaitFor("Alice\r\n"));
  EXPECT_FALSE(caller.WaitFor("Name: ", 5000));
  const std::string shown = caller.screen();
  EXPECT_EQ(shown.substr(shown.find("Alice\r\n")), "Alice\r\n\r\n"s + kTroubleSentence + "\r\n");
  const std::string line = "front door, caller at 127\\.0\\.0\\.1:[0-9]+: [^\r\n]*/passwords";
  EXPECT_TRUE(std::regex_search(ErrorsOnceThey(line), std::regex("wyrmhold: " + line))) << errors;
  EXPECT_TRUE(std::regex_search(ReadFileBytes(host + "/wyrmhold.log"), std::regex(line)));
}

TEST_F(FrontDoorCall, OptionsOfAnotherFormAreRefused) {
  const std::vector<std::vector<std::string>> wrong = {
      {"--nodes", "0"}, {"--nodes", "x"}, {"--nodes"}, {"--telnet", "--node", "2"}, {"--ssh"}};
  for (const auto& options : wrong) {
    std::vector<std::string> args = {host, "--front-door"};
    args.insert(args.end(), options.begin(), options.end());
    ProgramResult r = RunProgram("wyrmhold", args, temp.path());
    EXPECT_EQ(r.exitCode, 2) << options[0];
    EXPECT_NE(r.err.find("Usage: "), std::string::npos);
    EXPECT_EQ(r.out, "");  // nothing for a caller who may be on the line
  }
}

// A game shared by a BBS and the front door: a BBS user who has the name of
// a character made at the front door is not its owner, whatever the case.
TEST_F(FrontDoorCall, ABbsUserCannotPlayAFrontDoorCharacter) {
  ASSERT_TRUE(AddPassword(host, "Alice", HashPassword("right")));
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  HostPlayerRecord alice = Record(2);
  alice.setHostName("Alice");
  players.Write(4, alice.bytes());  // she has played at the front door
  const std::string before = ReadFileBytes(host + "/player.dat");
  WriteFileBytes(temp / "door32.sys", Crlf(Door32Sys("1", "0", "Alice Smith", "alice", "3")));
  ProgramResult r = RunProgram("wyrmhold", {host, "--dropfile", temp / "door32.sys"}, temp.path());
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("\r\nalice is the name of a character made at the game's own front door; "
                       "it cannot be played from the BBS. Please ask the sysop.\r\n"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.err.find("whose character is one of the front door's"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), before);
  EXPECT_FALSE(PathExists(host + "/INFO.3"));  // the casino never ran
}

// One node: a second caller is sent away while the first is at the login;
// a caller who hangs up there frees it. (A caller who stays silent is timed
// out after a minute: the login's tests move a manual clock over it.)
TEST_F(FrontDoorCall, AllNodesBusyAndAClosedLine) {
  Listen({"--nodes", "1"});
  TelnetCaller first;
  ASSERT_TRUE(first.Connect(port));
  ASSERT_TRUE(first.WaitFor("Name: "));
  {
    TelnetCaller second;
    ASSERT_TRUE(second.Connect(port));
    EXPECT_FALSE(second.WaitFor("Name: ", 5000));  // the line ends
    EXPECT_EQ(second.screen(), "All 1 nodes are busy. Please call again later.\r\n");
  }
  EXPECT_NE(ErrorsOnceThey("all nodes are busy").find("all nodes are busy"), std::string::npos);
  first.HangUp();
  const std::string closed = "the line closed before a login";
  EXPECT_NE(ErrorsOnceThey(closed).find(closed), std::string::npos) << errors;
  TelnetCaller third;
  ASSERT_TRUE(third.Connect(port));
  EXPECT_TRUE(third.WaitFor("Name: "));
}

// A BBS's character cannot be signed up for, a character made here asks for
// its password, and of two callers signing up one name at once the first
// keeps it.
TEST_F(FrontDoorCall, ANameThatIsTaken) {
  ASSERT_TRUE(AddPassword(host, "Alice", HashPassword("right")));
  Listen();
  TelnetCaller one, two;
  ASSERT_TRUE(one.Connect(port));
  ASSERT_TRUE(one.WaitFor("Name: "));
  one.Type("TOBBLE\r");
  ASSERT_TRUE(one.WaitFor("That name belongs to a character of a BBS. Please choose another."));
  ASSERT_TRUE(one.WaitFor("Name: "));
  one.Type("alice\r");
  ASSERT_TRUE(one.WaitFor("Password: "));
  EXPECT_EQ(one.screen().find("Create it"), std::string::npos);
  one.HangUp();

  TelnetCaller first, second;
  for (TelnetCaller* caller : {&first, &second}) {
    ASSERT_TRUE(caller->Connect(port));
    ASSERT_TRUE(caller->WaitFor("Name: "));
    caller->Type("Carol\r");
    ASSERT_TRUE(caller->WaitFor("Create it (Y/N)? "));
    caller->Type("y");
    ASSERT_TRUE(caller->WaitFor("Choose a password: "));
    caller->Type("pw\r");
    ASSERT_TRUE(caller->WaitFor("Type it again: "));
  }
  first.Type("pw\r");
  ASSERT_TRUE(first.WaitFor("Press a key"));
  second.Type("pw\r");
  ASSERT_TRUE(second.WaitFor("That name was taken just now. Please choose another.\r\n\r\nName: "))
      << second.screen();
  const std::string passwords = ReadFileBytes(host + "/passwords");
  EXPECT_EQ(std::count(passwords.begin(), passwords.end(), '\n'), 2) << passwords;
}

TEST_F(FrontDoorCall, TwoCallersAtOnce) {
  Listen();
  TelnetCaller alice, bob;
  ASSERT_TRUE(alice.Connect(port));
  ASSERT_TRUE(alice.WaitFor("Welcome"));  // node 1 is hers
  ASSERT_TRUE(bob.Connect(port));
  SignUp(alice, "Alice", "a");
  SignUp(bob, "Bob", "b");
  ToTheFloor(alice);
  ToTheFloor(bob);
  EXPECT_EQ(ReadTextLines(host + "/INFO.1")[5], "Alice");
  EXPECT_EQ(ReadTextLines(host + "/INFO.2")[5], "Bob");
  Leave(bob);
  Leave(alice);
  EXPECT_EQ(RecordOf("Alice"), 4);
  EXPECT_EQ(RecordOf("Bob"), 5);
}

// The terminal's answer to the front door's question decides the character
// set of the whole visit: the casino's entrance art starts with a corner of
// its border.
TEST_F(FrontDoorCall, TheChainSpeaksWhatTheTerminalShows) {
  const struct {
    const char* answer;
    std::string corner;
    std::string notCorner;
  } cases[] = {
      {"\x1b[1;2R", "\xe2\x95\x94", "\x1b[1;31m\xc9"},  // one column: UTF-8
      {"\x1b[1;3R", "\x1b[1;31m\xc9", "\xe2\x95\x94"},  // two: code page 437
      {"", "\x1b[1;31m\xc9", "\xe2\x95\x94"},           // none
  };
  Listen();
  int n = 0;
  for (const auto& c : cases) {
    TelnetCaller caller;
    ASSERT_TRUE(caller.Connect(port));
    ASSERT_TRUE(caller.WaitFor("\x1b[6n"));
    caller.Type(c.answer);
    SignUp(caller, "Caller" + std::to_string(++n), "pw");
    ASSERT_TRUE(caller.WaitFor("Press a key")) << c.answer;
    EXPECT_NE(caller.screen().find(c.corner), std::string::npos) << n;
    EXPECT_EQ(caller.screen().find(c.notCorner), std::string::npos) << n;
  }
}

// A test sshd on a free loopback port, with its own host key and a
// configuration whose only command is the front door: the caller's line
// is the pty sshd gives it, and nothing of the system is ever shown.
TEST(FrontDoorOverSsh, ACallerThroughOpenSsh) {
  for (const char* needed : {"/usr/sbin/sshd", "/usr/bin/ssh", "/usr/bin/ssh-keygen"}) {
    if (!PathExists(needed)) GTEST_SKIP() << needed << " is not installed";
  }
  if (geteuid() != 0) GTEST_SKIP() << "sshd must run as root to log a caller in";
  // sshd's own folder for its unprivileged part, as its service makes it.
  if (!PathExists("/run/sshd")) {
    ASSERT_EQ(mkdir("/run/sshd", 0755), 0);
  }
  TempDir temp;
  const std::string host = temp / "wyrm";
  SetUpHostGame(host);
  ASSERT_NE(InstallWithQuillby(host).out.find("Installation Complete!"), std::string::npos);
  for (const char* key : {"host_key", "caller_key"})
    ASSERT_EQ(RunProgram("/usr/bin/ssh-keygen", {"-q", "-t", "ed25519", "-N", "", "-f", temp / key},
                         temp.path())
                  .exitCode,
              0);
  WriteFileBytes(temp / "authorized_keys", ReadFileBytes(temp / "caller_key.pub"));
  chmod((temp / "authorized_keys").c_str(), 0600);
  const int port = FreeLoopbackPort();
  const std::string user = getpwuid(geteuid())->pw_name;
  WriteFileBytes(temp / "sshd_config", "Port " + std::to_string(port) +
                                           "\n"
                                           "ListenAddress 127.0.0.1\n"
                                           "HostKey " +
                                           temp / "host_key" + "\nPidFile " + temp / "sshd.pid" +
                                           "\n"
                                           "AuthorizedKeysFile " +
                                           temp / "authorized_keys" +
                                           "\n"
                                           "StrictModes no\n"
                                           "UsePAM no\n"
                                           "PasswordAuthentication no\n"
                                           "KbdInteractiveAuthentication no\n"
                                           "PrintMotd no\n"
                                           "PrintLastLog no\n"
                                           "DisableForwarding yes\n"
                                           "AllowUsers " +
                                           user + "\nForceCommand " + BinDir() + "/wyrmhold " +
                                           host + " --front-door\n");
  StartedProgram sshd =
      StartProgram("/usr/sbin/sshd", {"-D", "-e", "-f", temp / "sshd_config"}, temp.path());
  std::vector<std::string> args = {"-tt",
                                   "-p",
                                   std::to_string(port),
                                   "-i",
                                   temp / "caller_key",
                                   "-o",
                                   "StrictHostKeyChecking=no",
                                   "-o",
                                   "UserKnownHostsFile=/dev/null",
                                   "-o",
                                   "BatchMode=yes",
                                   "-o",
                                   "LogLevel=ERROR",
                                   "-o",
                                   "ConnectionAttempts=10",
                                   user + "@127.0.0.1",
                                   "/bin/sh"};  // the command asked is never run
  std::string screen;
  {
    // sshd listens a moment after it starts: the client tries again.
    std::unique_ptr<LineCaller> caller;
    for (int attempt = 0; attempt < 50; ++attempt) {
      caller =
          std::make_unique<LineCaller>(LineCaller::Kind::kPipes, "/usr/bin/ssh", args, temp.path());
      if (caller->WaitFor("Name: ", 15000)) break;
      caller.reset();
      poll(nullptr, 0, 100);
    }
    ASSERT_TRUE(caller);
    caller->Type("Alice\r");
    ASSERT_TRUE(caller->WaitFor("Create it (Y/N)? "));
    caller->Type("y");
    ASSERT_TRUE(caller->WaitFor("Choose a password: "));
    caller->Type("pw\r");
    ASSERT_TRUE(caller->WaitFor("Type it again: "));
    caller->Type("pw\r");
    ASSERT_TRUE(caller->WaitFor("Press a key")) << caller->output();
    caller->Type(" ");
    ASSERT_TRUE(caller->WaitFor("Smash a key"));
    caller->Type(" ");
    ASSERT_TRUE(caller->WaitFor("Your Command"));
    caller->Type("R");
    ASSERT_TRUE(caller->WaitFor("Your choice: "));
    caller->Type("Q");
    ASSERT_TRUE(caller->WaitFor("Farewell."));
    EXPECT_EQ(caller->WaitExit(10000), 0);
    screen = caller->output();
  }
  kill(sshd.pid, SIGTERM);
  waitpid(sshd.pid, nullptr, 0);
  CloseFd(sshd.in);
  CloseFd(sshd.out);
  CloseFd(sshd.err);
  // The probe (nothing answers it here, so code page 437), then the login.
  EXPECT_EQ(screen.rfind(std::string(kCharsetProbe) + std::string(kCharsetProbeWipe) +
                             "Welcome to Wyrmhold.\r\n\r\nName: Alice",
                         0),
            0u)
      << screen;
  EXPECT_NE(ReadFileBytes(host + "/passwords").find("Alice:$y$"), std::string::npos);
}

// The front door on a real terminal (tmux's), as a caller's terminal
// program or sshd's pty gives it: the terminal answers the probe itself,
// the probe leaves nothing on the screen, and the casino draws its suits.
TEST(FrontDoorOnATerminal, TheTerminalsOwnAnswerDecides) {
  if (!PathExists("/usr/bin/tmux")) GTEST_SKIP() << "tmux is not installed";
  TempDir temp;
  const std::string host = temp / "wyrm";
  SetUpHostGame(host);
  ASSERT_NE(InstallWithQuillby(host).out.find("Installation Complete!"), std::string::npos);
  const std::string socket = "frontdoor-test-" + std::to_string(getpid());
  auto tmux = [&socket](std::vector<std::string> args) {
    args.insert(args.begin(), {"-L", socket});
    return RunProgram("/usr/bin/tmux", args, "/", "", 5000);
  };
  auto waitFor = [&tmux](const std::string& text) {
    std::string screen;
    for (int i = 0; i < 200 && screen.find(text) == std::string::npos; ++i) {
      if (i > 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
      screen = tmux({"capture-pane", "-p", "-t", "q"}).out;
    }
    return screen;
  };
  ASSERT_EQ(tmux({"new-session", "-d", "-s", "q", "-x", "80", "-y", "25", "sh", "-c",
                  BinDir() + "/wyrmhold " + host + " --front-door; echo exit=$?; sleep 30"})
                .exitCode,
            0);
  std::string screen = waitFor("Name:");  // a pane is shown without blanks at line ends
  EXPECT_EQ(screen.substr(0, screen.find("Name:")), "Welcome to Wyrmhold.\n\n") << screen;
  tmux({"send-keys", "-t", "q", "Zed", "Enter"});
  waitFor("Create it");
  tmux({"send-keys", "-t", "q", "y"});
  waitFor("Choose a password");
  tmux({"send-keys", "-t", "q", "pw", "Enter"});
  waitFor("Type it again");
  tmux({"send-keys", "-t", "q", "pw", "Enter"});
  screen = waitFor("Press a key");
  EXPECT_NE(screen.find("\xe2\x99\xa5 \xe2\x99\xa6 \xe2\x99\xa3 \xe2\x99\xa0"), std::string::npos)
      << screen;  // the four suits, in UTF-8
  tmux({"send-keys", "-t", "q", "Space"});
  waitFor("Smash a key");
  tmux({"send-keys", "-t", "q", "Space"});
  waitFor("Your Command");
  tmux({"send-keys", "-t", "q", "R"});
  waitFor("Your choice");
  tmux({"send-keys", "-t", "q", "Q"});
  EXPECT_NE(waitFor("exit=0").find("exit=0"), std::string::npos);
  tmux({"kill-server"});
}

}  // namespace
