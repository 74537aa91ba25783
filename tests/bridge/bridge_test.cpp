// The bridge's operations in-process, where a real run would have to sleep
// or cannot reach a case.
#include "bridge/bridge.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>

#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

TEST(TakeRecordNumber, DecimalNumbersInRangeOthersRecordZero) {
  const struct {
    std::string argument;
    // An empty value means a number outside 0 to 32767. That is kept apart from text that is no
    // number at all, which selects record 0.
    std::optional<int16_t> record;
  } cases[] = {
      {"0", 0},
      {"7", 7},
      {"+7", 7},
      {"  7", 7},
      {"-0", 0},
      {"32767", 32767},
      {"32768", {}},
      {"-1", {}},
      {"99999999999", {}},  // beyond 32 bits is
                            // still a number
      {"abc", 0},
      {"", 0},
      {"12abc", 0},
      {"7 ", 0},
      {"1e2", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(TakeRecordNumber(c.argument), c.record) << c.argument;
}

TEST(BridgeRead, RetriesCreationAPauseApartThenGivesUp) {
  TempDir dir;
  WriteFileBytes(dir / "player.dat", std::string(host_player_layout::kSize, '\0'));
  const int out = open((dir / "out").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  const int err = open((dir / "err").c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  ASSERT_GE(out, 0);
  ASSERT_GE(err, 0);
  ManualClock clock;
  // The folder `missing` does not exist, so each attempt to create the exchange file fails. The
  // player file does exist, so that the run gets as far as creating.
  Bridge bridge =
      MakeBridge({"Read", "0", dir / "missing/temp.1", dir / "player.dat"}, out, err, clock);
  EXPECT_NE(RunBridge(bridge), 0);
  close(out);
  close(err);
  const std::string message = "Problem creating " + (dir / "missing/temp.1") + ".\r\n";
  EXPECT_EQ(ReadFileBytes(dir / "out"), message + message + message);
  // The pauses lie only between attempts: three messages mean three attempts and so two pauses on
  // the manual clock, with none after the last failure.
  EXPECT_EQ(clock.MonotonicMs(), (kCreateAttempts - 1) * kCreatePauseMs);
}

}  // namespace
