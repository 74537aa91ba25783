// Locks held by someone else for good, with the real programs: anyone who can
// read a lock file can hold a read lock on it. The visit ends "busy" within
// the lock patience and says why on standard error; it never hangs.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/record_lock.h"
#include "tests/support/bbs_drop_files.h"
#include "tests/support/run_program.h"

namespace {

using std::chrono::milliseconds;

constexpr int kBusyExit = 24;
constexpr long long kHostRecordSize = 236;
constexpr long long kCasinoRecordSize = 61;

// A read lock on bytes [offset, offset + length) of `path`, held through an
// opening of this process (another opening than the programs') while it lives.
class HeldReadLock {
 public:
  HeldReadLock(const std::string& path, long long offset, long long length)
      : fd_(open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644)) {
    struct flock region {};
    region.l_type = F_RDLCK;
    region.l_whence = SEEK_SET;
    region.l_start = offset;
    region.l_len = length;
    held_ = fd_ >= 0 && fcntl(fd_, F_OFD_SETLK, &region) == 0;
  }
  ~HeldReadLock() {
    if (fd_ >= 0) close(fd_);
  }
  HeldReadLock(const HeldReadLock&) = delete;
  HeldReadLock& operator=(const HeldReadLock&) = delete;
  bool held() const { return held_; }

 private:
  int fd_;
  bool held_ = false;
};

class LockWaitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    ASSERT_EQ(SetUpCasinoHost(host), "");
    drop = temp / "door32.sys";
    WriteFileBytes(drop, Crlf(Door32Sys("1", "0", "Bob", "", "1")));
  }

  TempDir temp;
  std::string host, drop;
};

TEST_F(LockWaitTest, ALockHeldForGoodMakesTheVisitBusyInBoundedTime) {
  const long long characters =
      static_cast<long long>(std::filesystem::file_size(host + "/player.dat")) / kHostRecordSize;
  struct Case {
    std::string name;
    std::string file;
    long long offset, length;
    std::vector<std::string> args;  // the host's
    std::vector<CallerStep> caller;
    int exitCode;
    std::string told;   // to the caller
    std::string error;  // on standard error
  };
  const std::vector<Case> cases = {
      {"the character list (byte 0 of player.lck)",
       "player.lck",
       0,
       1,
       {host, "--dropfile", drop},
       {},
       kBusyExit,
       "is already in the game on another node.",
       "player.lck: the character list stayed locked by another process; busy\n"},
      // Bob is new: his character would be the next record.
      {"the caller's character (its byte of player.lck)",
       "player.lck",
       characters + 1,
       1,
       {host, "--dropfile", drop},
       {},
       kBusyExit,
       "is already in the game on another node.",
       ""},
      // Host player 1 is the casino's record 2.
      {"the caller's CASINO.PLY record",
       "ewcasino/casino.ply",
       kCasinoRecordSize,
       kCasinoRecordSize,
       {host, "1", "1", "--port", "1"},
       {{"Your choice: ", "1"}, {"Your choice: ", "q"}},
       0,
       "Your character is already in the casino on another node.",
       "tarnlip: record 2 of casino.ply is locked by another process; busy\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    HeldReadLock lock(host + "/" + c.file, c.offset, c.length);
    ASSERT_TRUE(lock.held());
    ProgramResult r = RunWithCaller("wyrmhold", c.args, host, c.caller, 20000);
    EXPECT_FALSE(r.timedOut) << r.out;
    EXPECT_EQ(r.exitCode, c.exitCode) << r.err;
    EXPECT_LT(r.elapsedMs, (kLockPatience + milliseconds(2000)).count());
    EXPECT_NE(r.out.find(c.told), std::string::npos) << r.out;
    EXPECT_NE(r.err.find(c.error), std::string::npos) << r.err;
  }
}

// The host's day-marker write and the bridge's Write of one player.dat
// record take the one lock on the record's bytes: while anyone holds it,
// neither writes the record, and each says so on standard error.
TEST_F(LockWaitTest, OnePlayerRecordIsWrittenUnderOneLock) {
  const std::string players = host + "/player.dat";
  // Record 1 named as a BBS user may be named: no colour codes.
  std::string records = ReadFileBytes(players);
  records.replace(kHostRecordSize, 16, "\x0fMorgana the Red");
  WriteFileBytes(players, records);
  const std::string before = ReadFileBytes(players);
  HeldReadLock lock(players, 0, kHostRecordSize);
  ASSERT_TRUE(lock.held());

  // The bridge handing back gold into host record 0.
  WriteFileBytes(host + "/ewcasino/temp.1", " 1\r\nSir Roderick\r\n 100\r\n 200\r\n 12\r\n-4\r\n");
  ProgramResult bridge =
      RunProgram("pelvan", {"Write", "0", "temp.1", players}, host + "/ewcasino");
  EXPECT_NE(bridge.exitCode, 0);
  EXPECT_LT(bridge.elapsedMs, (kLockPatience + milliseconds(2000)).count());
  EXPECT_NE(bridge.err.find("player record 0 stayed locked by another process; left unchanged."),
            std::string::npos)
      << bridge.err;

  // The host marking today for Sir Roderick, a BBS caller of a calendar-day host.
  WriteFileBytes(host + "/wyrmhold.ini", "day_marker = calendar\r\n");
  WriteFileBytes(drop, Crlf(Door32Sys("1", "0", "Sir Roderick", "", "1")));
  ProgramResult visit = RunProgram("wyrmhold", {host, "--dropfile", drop}, host);
  EXPECT_EQ(visit.exitCode, kBusyExit) << visit.err;
  EXPECT_NE(visit.err.find("record 0 stayed locked by another process; busy"), std::string::npos)
      << visit.err;

  EXPECT_EQ(ReadFileBytes(players), before);
}

}  // namespace
