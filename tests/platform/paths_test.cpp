// Case-blind path resolution against real directory entries.
#include "platform/paths.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <set>
#include <string>

#include "platform/directory_listings.h"
#include "platform/text_file.h"
#include "tests/support/run_program.h"

namespace {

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
  EXPECT_EQ(DirectoryEntries(dir / "Sub"), std::set<std::string>{"Temp.1"});
  EXPECT_EQ(ReadFileBytes(dir / "Sub/Temp.1"), "second\r\n");
}

// The spellings the programs use are found with one lookup each; only a
// spelling none of them matches makes the directory be read.
TEST(ResolvePath, ReadsADirectoryOnlyWhenNoDirectSpellingExists) {
  TempDir dir;
  std::filesystem::create_directories(dir / "Casino");
  for (const char* name : {"Casino/casino.ply", "Casino/EWCASINO.CFG", "Casino/Temp.1",
                           "Casino/MiXeD.txt", "Casino/3rdparty.dat"})
    WriteFileBytes(dir / name, "");
  const struct {
    std::string spelled;
    std::string resolved;
    long reads;  // directories read for it
  } cases[] = {
      {"/casino/CASINO.PLY", "/Casino/casino.ply", 0},
      {"/CASINO/ewcasino.cfg", "/Casino/EWCASINO.CFG", 0},
      {"/Casino\\temp.1", "/Casino/Temp.1", 0},
      {"/casino/TEMP.1", "/Casino/Temp.1", 0},
      {"/Casino/3RDPARTY.DAT", "/Casino/3rdparty.dat", 0},
      {"/casino/mixed.TXT", "/Casino/MiXeD.txt", 1},
      {"/casino/wyrmtmp.1", "/Casino/wyrmtmp.1", 1},  // to be created: the directory says so
      // The files of one visit are made only in the programs' spellings:
      // missing in all of them, they are missing.
      {"/casino/settle.2", "/Casino/settle.2", 0},
      {"/casino/TEMP.12", "/Casino/TEMP.12", 0},
      {"/casino/settle.x", "/Casino/settle.x", 1},  // no journal's name
  };
  for (const auto& c : cases) {
    const long before = DirectoryReads();
    EXPECT_EQ(ResolvePath(dir.path() + c.spelled), dir.path() + c.resolved) << c.spelled;
    EXPECT_EQ(DirectoryReads() - before, c.reads) << c.spelled;
  }
}

TEST(FindDirectly, FindsOnlyWhatTheDirectSpellingsReach) {
  TempDir dir;
  WriteFileBytes(dir / "Player.dat", "");
  WriteFileBytes(dir / "MiXeD.txt", "");
  const long before = DirectoryReads();
  EXPECT_EQ(FindDirectly(dir / "PLAYER.DAT"), dir / "Player.dat");
  EXPECT_EQ(FindDirectly(dir.path() + "\\player.dat"), dir / "Player.dat");
  EXPECT_EQ(FindDirectly(dir / "mixed.txt"), std::nullopt);
  EXPECT_EQ(FindDirectly(dir / "missing"), std::nullopt);
  EXPECT_EQ(FindDirectly(dir / "missing/Player.dat"), std::nullopt);
  EXPECT_EQ(DirectoryReads(), before);
}

// A clock far past every change time: listings count as settled as soon as
// they are read.
timespec AnHourFromNow() {
  timespec now = FileSystemClock();
  now.tv_sec += 3600;
  return now;
}

TEST(DirectoryListings, ASettledListingIsUsedAgainUntilTheDirectoryChanges) {
  TempDir dir;
  WriteFileBytes(dir / "MiXeD.txt", "");
  DirectoryListings listings(AnHourFromNow);
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "mixed.TXT"), "MiXeD.txt");
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "New.Txt"), std::nullopt);
  EXPECT_EQ(listings.reads(), 1);

  // Another program creates the file: the next lookup sees it.
  WriteFileBytes(dir / "nEW.tXT", "");
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "New.Txt"), "nEW.tXT");
  EXPECT_EQ(listings.reads(), 2);
  std::filesystem::remove(dir / "MiXeD.txt");
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "mixed.TXT"), std::nullopt);
  EXPECT_EQ(listings.reads(), 3);
}

TEST(DirectoryListings, TheWorkingDirectoryIsReadAgainAfterAChangeOfDirectory) {
  TempDir first, second;
  WriteFileBytes(first / "One.Dat", "");
  WriteFileBytes(second / "tWo.dAt", "");
  DirectoryListings listings(AnHourFromNow);
  {
    ScopedWorkingDirectory in(first.path());
    EXPECT_EQ(listings.FindIgnoringCase("", "ONE.DAT"), "One.Dat");
  }
  ScopedWorkingDirectory in(second.path());
  EXPECT_EQ(listings.FindIgnoringCase("", "ONE.DAT"), std::nullopt);
  EXPECT_EQ(listings.FindIgnoringCase("", "two.dat"), "tWo.dAt");
}

// A directory changed just before it was read may change again within the
// same timestamp: such a listing is never used again.
TEST(DirectoryListings, AListingOfAFreshlyChangedDirectoryIsReadAgain) {
  TempDir dir;
  WriteFileBytes(dir / "MiXeD.txt", "");
  DirectoryListings listings(FileSystemClock);
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "mixed.txt"), "MiXeD.txt");
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "mixed.txt"), "MiXeD.txt");
  EXPECT_EQ(listings.reads(), 2);
}

TEST(DirectoryListings, SeveralMatchesGiveTheFirstInByteOrder) {
  TempDir dir;
  for (const char* name : {"temp.1", "Temp.1", "tEMP.1"}) WriteFileBytes(dir / name, "");
  DirectoryListings listings(FileSystemClock);
  EXPECT_EQ(listings.FindIgnoringCase(dir.path(), "TEMP.1"), "Temp.1");
  EXPECT_EQ(listings.FindIgnoringCase(dir / "missing", "TEMP.1"), std::nullopt);
}

}  // namespace
