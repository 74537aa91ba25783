// The front door's parts in the test's own process: the login on a scripted
// line with a manual clock (no test waits out the minute a caller has), the
// charset probe, the node locks, the caller's address and the passwords file.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "host/bbs_door.h"
#include "host/front_door.h"
#include "host/host_game.h"
#include "host/passwords.h"
#include "kit/caller_line.h"
#include "platform/clock.h"
#include "platform/file_error.h"
#include "terminal/charset_probe.h"
#include "terminal/line_options.h"
#include "tests/support/run_program.h"

namespace {

using namespace std::string_literals;

class FrontDoorLogin : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    SetUpHostGame(host);  // Sir Roderick, Morgana, Tobble, Aldric: a BBS's characters
    ASSERT_TRUE(AddPassword(host, "Alice", HashPassword("open sesame")));
  }

  // The login of a caller who types `keys` (each step `afterMs` after the
  // last), and then stays silent or hangs up.
  Login Run(const std::vector<std::pair<std::string, int64_t>>& keys, bool hangUp = false) {
    ScriptedLine line(clock);
    for (const auto& [typed, afterMs] : keys) line.Type(typed, afterMs);
    if (hangUp) line.HangUpAtEnd();
    HostLine hostLine(line, clock, LineOptions{}, true);
    Login login = LogIn(hostLine, clock, host);
    shown = line.output();
    return login;
  }

  TempDir temp;
  std::string host;
  ManualClock clock;
  std::string shown;
};

TEST_F(FrontDoorLogin, ACharacterMadeHereWithItsPassword) {
  // Letter case aside, and Backspace takes back what was mistyped.
  Login login = Run({{"aLICX\bE\r", 0}, {"open sesame\r", 0}});
  EXPECT_EQ(login.name, "aLICE");
  EXPECT_EQ(login.end, std::nullopt);
  EXPECT_EQ(shown, "Welcome to Wyrmhold.\r\n\r\nName: aLICX\b \bE\r\nPassword: \r\n");
}

TEST_F(FrontDoorLogin, ThreeWrongPasswordsEndTheCall) {
  Login login = Run({{"Alice\r", 0}, {"sesame\r", 0}, {"Open sesame\r", 0}, {"open\r", 0}});
  EXPECT_EQ(login.end, SessionEnd::kLeft);
  EXPECT_EQ(login.failure, "3 wrong passwords for Alice");
  // Nothing typed at a password prompt is ever shown.
  EXPECT_EQ(shown,
            "Welcome to Wyrmhold.\r\n\r\nName: Alice\r\n"
            "Password: \r\nWrong password.\r\n"
            "Password: \r\nWrong password.\r\n"
            "Password: \r\nWrong password. Goodbye.\r\n");
}

// A caller has a minute from the line's start to log in, however they spend it.
TEST_F(FrontDoorLogin, AMinuteWithoutALoginEndsTheCall) {
  const struct {
    const char* name;
    std::vector<std::pair<std::string, int64_t>> keys;
    const char* shownLast;
  } cases[] = {
      {"silent", {}, "Name: \r\nYou took too long to log in. Goodbye.\r\n"},
      {"typing slowly",
       {{"A", 20000}, {"l", 20000}, {"i", 19999}},
       "Name: Ali\r\nYou took too long to log in. Goodbye.\r\n"},
      {"at the password",
       {{"Alice\r", 59000}},
       "Password: \r\nYou took too long to log in. Goodbye.\r\n"},
  };
  for (const auto& c : cases) {
    clock = ManualClock();
    Login login = Run(c.keys);
    EXPECT_EQ(login.end, SessionEnd::kTime) << c.name;
    EXPECT_EQ(login.failure, "no login within 60 seconds") << c.name;
    EXPECT_EQ(clock.MonotonicMs(), kLoginMs) << c.name;
    const std::string last = c.shownLast;
    ASSERT_GE(shown.size(), last.size()) << c.name;
    EXPECT_EQ(shown.substr(shown.size() - last.size()), last) << c.name;
  }
}

TEST_F(FrontDoorLogin, AClosedLineEndsTheCallSilently) {
  Login login = Run({{"Ali", 0}}, true);
  EXPECT_EQ(login.end, SessionEnd::kCarrier);
  EXPECT_EQ(login.failure, "the line closed before a login");
  EXPECT_EQ(shown, "Welcome to Wyrmhold.\r\n\r\nName: Ali");
}

// A BBS's character has no password: nobody may enter it here, in any case,
// and the caller is asked for another name.
TEST_F(FrontDoorLogin, ABbsCharacterOrARefusedNameIsNotEntered) {
  const struct {
    const char* typed;
    const char* said;
  } cases[] = {
      {"tobble", "That name belongs to a character of a BBS. Please choose another.\r\n"},
      {"  Sir Roderick ", "That name belongs to a character of a BBS. Please choose another.\r\n"},
      {"`4Bob", "A character's name may not hold colour codes (the ` character).\r\n"},
  };
  const std::string players = ReadFileBytes(host + "/player.dat");
  for (const auto& c : cases) {
    Login login = Run({{c.typed + "\r"s, 0}}, true);
    EXPECT_EQ(login.end, SessionEnd::kCarrier) << c.typed;
    EXPECT_EQ(shown,
              "Welcome to Wyrmhold.\r\n\r\nName: "s + c.typed + "\r\n" + c.said + "\r\nName: ")
        << c.typed;
  }
  EXPECT_EQ(StoredPasswordHash(host, "Tobble"), std::nullopt);
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);
}

TEST_F(FrontDoorLogin, ANewCharacterWithItsPasswordTypedTwiceAlike) {
  Login login = Run({{"Bob\r", 0},
                     {"x", 0},  // no answer to the question
                     {"y", 0},
                     {"\r", 0},  // empty
                     {"hunter2\r", 0},
                     {"hunter3\r", 0},  // differs
                     {"hunter2\r", 0},
                     {"hunter2\r", 0}});
  EXPECT_EQ(login.name, "Bob");
  EXPECT_EQ(shown,
            "Welcome to Wyrmhold.\r\n\r\nName: Bob\r\n"
            "There is no character called Bob. Create it (Y/N)? y\r\n"
            "Choose a password: \r\nA password may not be empty.\r\n"
            "Choose a password: \r\nType it again: \r\nThe two passwords differ.\r\n"
            "Choose a password: \r\nType it again: \r\n");
  std::optional<std::string> hash = StoredPasswordHash(host, "BOB");
  ASSERT_TRUE(hash);
  EXPECT_TRUE(PasswordMatches("hunter2", *hash));
}

TEST_F(FrontDoorLogin, ANewNameDeclinedAsksAgain) {
  Login login = Run({{"Bob\r", 0}, {"n", 0}}, true);
  EXPECT_EQ(login.end, SessionEnd::kCarrier);
  EXPECT_EQ(shown,
            "Welcome to Wyrmhold.\r\n\r\nName: Bob\r\n"
            "There is no character called Bob. Create it (Y/N)? n\r\n\r\nName: ");
  EXPECT_EQ(StoredPasswordHash(host, "Bob"), std::nullopt);
}

// The terminal's answer to the probe, as it reaches the host's line: on a
// telnet line wrapped in telnet commands, or not at all.
TEST(CharsetProbe, TheHostAsksOnItsLine) {
  const struct {
    const char* name;
    std::string answer;
    bool telnet;
    Charset charset;
    int64_t endsAtMs;
  } cases[] = {
      {"one column", "\x1b[12;2R", false, Charset::kUtf8, 0},
      {"two columns", "\x1b[12;3R", false, Charset::kCp437, 0},
      {"wrapped in telnet commands", "\xff\xf1\x1b[1;\xff\xf1\x32R"s, true, Charset::kUtf8, 0},
      {"no answer", "", false, Charset::kCp437, kCharsetProbeWaitMs},
  };
  for (const auto& c : cases) {
    ManualClock clock;
    ScriptedLine line(clock);
    if (!c.answer.empty()) line.Type(c.answer);
    HostLine host(line, clock, LineOptions{c.telnet, false}, true);
    line.ClearOutput();
    EXPECT_EQ(AskCallersCharset(host, clock), c.charset) << c.name;
    EXPECT_EQ(line.output(), std::string(kCharsetProbe) + std::string(kCharsetProbeWipe)) << c.name;
    EXPECT_EQ(clock.MonotonicMs(), c.endsAtMs) << c.name;
  }
}

TEST(FrontDoorNodes, TheFirstFreeNodeIsTaken) {
  TempDir temp;
  NodeTaking first = TakeFreeNode(temp.path(), 2);
  NodeTaking second = TakeFreeNode(temp.path(), 2);
  EXPECT_EQ(first.node, 1);
  EXPECT_EQ(second.node, 2);
  EXPECT_FALSE(TakeFreeNode(temp.path(), 2).hold);
  first.hold.reset();  // the caller of node 1 has gone
  EXPECT_EQ(TakeFreeNode(temp.path(), 2).node, 1);
}

TEST(FrontDoorPeer, TheCallersAddress) {
  int pipeFds[2];
  ASSERT_EQ(pipe(pipeFds), 0);
  EXPECT_EQ(PeerAddress(pipeFds[0]), "local");
  close(pipeFds[0]);
  close(pipeFds[1]);
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM, 0, pair), 0);
  EXPECT_EQ(PeerAddress(pair[0]), "local");
  close(pair[0]);
  close(pair[1]);

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(listener, 1), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&address), &size);
  int client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), size), 0);
  int server = accept(listener, nullptr, nullptr);
  sockaddr_in local{};
  size = sizeof local;
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
  EXPECT_EQ(PeerAddress(server), "127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
  close(server);
  close(client);
  close(listener);

  // On a socket of both families, as systemd listens: IPv4 callers as
  // themselves, IPv6 ones in brackets.
  listener = socket(AF_INET6, SOCK_STREAM, 0);
  sockaddr_in6 any{};
  any.sin6_family = AF_INET6;
  any.sin6_addr = in6addr_any;
  size = sizeof any;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&any), size) != 0)
    GTEST_SKIP() << "no IPv6 here";
  ASSERT_EQ(listen(listener, 2), 0);
  getsockname(listener, reinterpret_cast<sockaddr*>(&any), &size);
  address.sin_port = any.sin6_port;
  client = socket(AF_INET, SOCK_STREAM, 0);
  ASSERT_EQ(connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  server = accept(listener, nullptr, nullptr);
  size = sizeof local;
  getsockname(client, reinterpret_cast<sockaddr*>(&local), &size);
  EXPECT_EQ(PeerAddress(server), "127.0.0.1:" + std::to_string(ntohs(local.sin_port)));
  close(server);
  close(client);
  sockaddr_in6 loopback6{};
  loopback6.sin6_family = AF_INET6;
  loopback6.sin6_addr = in6addr_loopback;
  loopback6.sin6_port = any.sin6_port;
  client = socket(AF_INET6, SOCK_STREAM, 0);
  if (connect(client, reinterpret_cast<sockaddr*>(&loopback6), sizeof loopback6) == 0) {
    server = accept(listener, nullptr, nullptr);
    sockaddr_in6 local6{};
    size = sizeof local6;
    getsockname(client, reinterpret_cast<sockaddr*>(&local6), &size);
    EXPECT_EQ(PeerAddress(server), "[::1]:" + std::to_string(ntohs(local6.sin6_port)));
    close(server);
  }
  close(client);
  close(listener);
}

TEST(Passwords, OnlyASaltedYescryptHashIsKept) {
  TempDir temp;
  const std::string a = HashPassword("correct horse");
  const std::string b = HashPassword("correct horse");
  EXPECT_EQ(a.rfind("$y$", 0), 0u) << a;
  EXPECT_NE(a, b);  // a salt of its own
  EXPECT_TRUE(PasswordMatches("correct horse", a));
  EXPECT_TRUE(PasswordMatches("correct horse", b));
  for (const char* wrong : {"correct hors", "correct horse ", "Correct horse", ""})
    EXPECT_FALSE(PasswordMatches(wrong, a)) << wrong;
  EXPECT_FALSE(PasswordMatches("correct horse", "not a hash"));
  EXPECT_FALSE(PasswordMatches("", ""));

  mode_t before = umask(0);  // whatever the umask, the file is the owner's only
  EXPECT_TRUE(AddPassword(temp.path(), "Alice", a));
  umask(before);
  EXPECT_FALSE(AddPassword(temp.path(), "ALICE", b));  // the name is taken
  EXPECT_TRUE(AddPassword(temp.path(), "Dee: the second", b));
  struct stat st;
  ASSERT_EQ(stat((temp / "passwords").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0600u);
  EXPECT_EQ(ReadFileBytes(temp / "passwords"), "Alice:" + a + "\nDee: the second:" + b + "\n");
  EXPECT_EQ(StoredPasswordHash(temp.path(), "dee: THE second"), b);
  EXPECT_EQ(StoredPasswordHash(temp.path(), "Dee"), std::nullopt);
  EXPECT_FALSE(PathExists(temp / "passwords.new"));
  EXPECT_THROW(AddPassword(temp.path(), "Eve\nBob", a), FileError);
}

// The new file is made beside the old one: a link put in its place is not
// written through, and the passwords stay as they were.
TEST(Passwords, ALinkInPlaceOfTheNewFileIsNotFollowed) {
  TempDir temp;
  ASSERT_TRUE(AddPassword(temp.path(), "Alice", HashPassword("a")));
  const std::string before = ReadFileBytes(temp / "passwords");
  WriteFileBytes(temp / "elsewhere", "kept");
  ASSERT_EQ(symlink((temp / "elsewhere").c_str(), (temp / "passwords.new").c_str()), 0);
  EXPECT_THROW(AddPassword(temp.path(), "Bob", HashPassword("b")), FileError);
  EXPECT_EQ(ReadFileBytes(temp / "elsewhere"), "kept");
  EXPECT_EQ(ReadFileBytes(temp / "passwords"), before);
}

// Callers signing up at once on many nodes: every one of them keeps their line.
TEST(Passwords, SignUpsAtOnceAreAllKept) {
  TempDir temp;
  const std::string hash = HashPassword("x");
  constexpr int kProcesses = 4, kEach = 10;
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      bool all = true;
      for (int i = 0; i < kEach; ++i)
        all = AddPassword(temp.path(), "n" + std::to_string(p) + "-" + std::to_string(i), hash) &&
              all;
      _exit(all ? 0 : 1);
    }
    children.push_back(pid);
  }
  for (pid_t pid : children) {
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  for (int p = 0; p < kProcesses; ++p)
    for (int i = 0; i < kEach; ++i)
      EXPECT_TRUE(
          StoredPasswordHash(temp.path(), "n" + std::to_string(p) + "-" + std::to_string(i)));
}

}  // namespace
