// The record lock: one holder per record's bytes, in this process or any
// other, and free again once its holder lets go.
#include "platform/record_lock.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/support/run_program.h"

namespace {

const std::string kHelpers = EWC_TEST_HELPERS_DIR;

// What another program finds when it asks for bytes [offset, offset + 61).
std::string OtherProgramFinds(const TempDir& dir, int offset) {
  return RunProgram(kHelpers + "/try_lock", {"CASINO.PLY", std::to_string(offset), "61"},
                    dir.path())
      .out;
}

TEST(RecordLock, OneHolderPerRecord) {
  TempDir dir;
  ScopedWorkingDirectory inDir(dir.path());
  std::optional<RecordLock> third = RecordLock::TryLock("casino.ply", 122, 61);
  ASSERT_TRUE(third);
  EXPECT_TRUE(PathExists(dir / "casino.ply"));  // created, as the casino would
  EXPECT_FALSE(RecordLock::TryLock("CASINO.PLY", 122, 61));
  EXPECT_FALSE(RecordLock::TryLock("casino.ply", 150, 1));  // any byte of it
  EXPECT_EQ(OtherProgramFinds(dir, 122), "busy\n");

  // The records beside it are free.
  EXPECT_TRUE(RecordLock::TryLock("casino.ply", 61, 61));
  EXPECT_EQ(OtherProgramFinds(dir, 183), "locked\n");

  third.reset();
  EXPECT_TRUE(RecordLock::TryLock("casino.ply", 122, 61));
  EXPECT_EQ(OtherProgramFinds(dir, 122), "locked\n");
}

}  // namespace
