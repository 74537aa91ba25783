// Case-blind path resolution against real directory entries.
#include "platform/paths.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/text_file.h"
#include "tests/support/run_program.h"

namespace {

std::set<std::string> Entries(const std::string& folder) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) {
    names.insert(e.path().filename().string());
  }
  return names;
}

TEST(ResolvePath, MatchesEntriesIgnoringCaseWithEitherSeparator) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Sub/Deeper");
  for (const char* name : {"Sub/Casino.PLY", "Sub/temp.1", "Sub/TEMP.1", "Sub/Deeper/x"}) {
    WriteFileBytes(dir / name, "");
  }
  const struct {
    std::string spelled;
    std::string resolved;
  } cases[] = {
      {"/sub/casino.ply", "/Sub/Casino.PLY"},
      {"\\SUB\\CASINO.PLY", "/Sub/Casino.PLY"},
      {"/sub\\deeper/X", "/Sub/Deeper/x"},
      {"/Sub/TEMP.1", "/Sub/TEMP.1"},  // an exact match wins over another spelling
      {"/Sub/temp.1", "/Sub/temp.1"},
      {"/SUB/New.Txt", "/Sub/New.Txt"},         // no match: created as spelled
      {"/NewDir\\Inner/F", "/NewDir/Inner/F"},  // nothing below a missing folder is searched
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ResolvePath(dir.path() + c.spelled), dir.path() + c.resolved) << c.spelled;
  }
}

TEST(ResolvePath, RelativeNamesResolveInTheWorkingFolder) {
  TempDir dir;
  WriteFileBytes(dir / "CASINO.PLY", "");
  ScopedWorkingDirectory inDir(dir.path());
  EXPECT_EQ(ResolvePath("casino.ply"), "CASINO.PLY");
  EXPECT_EQ(ResolvePath(".\\Casino.Ply"), "./CASINO.PLY");
}

TEST(ResolvePath, AFileWrittenByAnySpellingIsOneFile) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Sub");
  WriteTextLines(dir.path() + "\\SUB\\Temp.1", {"first"});
  WriteTextLines(dir.path() + "/sub/TEMP.1", {"second"});
  EXPECT_EQ(Entries(dir / "Sub"), std::set<std::string>{"Temp.1"});
  EXPECT_EQ(ReadFileBytes(dir / "Sub/Temp.1"), "second\r\n");
}

}  // namespace
