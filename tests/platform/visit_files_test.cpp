// The files a whole visit writes, with the real programs on the road through
// the host: the modes they are made with whatever the umask, and the symbolic
// links they refuse to write through.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "platform/paths.h"
#include "tests/support/run_program.h"

namespace {

// A caller who goes into the casino, banks 100 and leaves.
const std::vector<CallerStep> kBanksAndLeaves = {
    {"Your choice: ", "1"}, {"Press a key", " "},  {"Smash a key", " "},
    {"Your Command", "V"},  {"Your command", "D"}, {"AMOUNT:", "100\r"},
    {"Your command", "R"},  {"Your Command", "Q"}, {"Your choice: ", "q"}};

// Sets the umask for as long as it lives.
class ScopedUmask {
 public:
  explicit ScopedUmask(mode_t mask) : previous_(umask(mask)) {}
  ~ScopedUmask() { umask(previous_); }
  ScopedUmask(const ScopedUmask&) = delete;
  ScopedUmask& operator=(const ScopedUmask&) = delete;

 private:
  mode_t previous_;
};

class VisitFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    casino = host + "/ewcasino";
    ASSERT_EQ(SetUpCasinoHost(host), "");
  }

  ProgramResult Visit() {
    return RunWithCaller("wyrmhold", {host, "1", "1", "--port", "1"}, host, kBanksAndLeaves);
  }

  TempDir temp;
  std::string host, casino;
};

// Under umask 000 nothing the visit makes is writable by others, and the
// lock files and the settlement journal are not even readable by them. The
// bridge fails to hand the gold back, so the visit's journal stays.
TEST_F(VisitFilesTest, NothingAVisitMakesIsWritableByOthersWhateverTheUmask) {
  const std::string bridge = casino + "/pelvan";
  std::filesystem::rename(bridge, casino + "/pelvan.real");
  WriteFileBytes(bridge, "#!/bin/sh\n[ \"$1\" = Write ] && exit 1\nexec \"$0.real\" \"$@\"\n");
  ASSERT_EQ(chmod(bridge.c_str(), 0755), 0);
  std::vector<std::string> before;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host))
    before.push_back(entry.path().string());
  ProgramResult r;
  {
    ScopedUmask open(0);
    r = Visit();
  }
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  ASSERT_EQ(r.exitCode, 0) << r.err;
  ASSERT_TRUE(PathExists(casino + "/settle.2")) << r.err;
  int made = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(host)) {
    const std::string path = entry.path().string();
    struct stat st;
    ASSERT_EQ(lstat(path.c_str(), &st), 0) << path;
    if (std::find(before.begin(), before.end(), path) == before.end()) ++made;
    EXPECT_EQ(st.st_mode & S_IWOTH, 0u) << path << " is writable by others";
    if (SameIgnoringCase(entry.path().extension().string(), ".lck") ||
        entry.path().filename() == "settle.2") {
      EXPECT_EQ(st.st_mode & 07, 0u) << path << " is open to others";
    }
  }
  // The visit did make files: the drop file's copies, the exchange file, the log.
  EXPECT_GT(made, 3);
}

// A symbolic link in the place of each file a visit writes: the visit never
// writes through it (a dangling link's target is never made, an existing
// target keeps its bytes) and says so on standard error. (The host's news is
// appended as the visit log is, and only for a visit that won or lost.)
TEST_F(VisitFilesTest, ALinkInTheWayIsRefusedNeverWrittenThrough) {
  // A caller refused on the way in is back at the host's list at once.
  const std::vector<CallerStep> refused = {{"Your choice: ", "1"}, {"Your choice: ", "q"}};
  const struct {
    std::string place;  // in the host's folder
    bool targetExists;
    const std::vector<CallerStep>& caller;
    bool refused;  // the link stays and the visit says why; else it is taken away
  } cases[] = {
      {"ewcasino/INFO.1", false, refused, true},  // the batch file's copy of the drop file
      {"ewcasino/ewcasino.log", false, kBanksAndLeaves, true},  // the visit log
      {"ewcasino/ewcasino.log", true, kBanksAndLeaves, true},
      {"ewcasino/casino.ply", false, refused, true},  // the casino's records
      {"ewcasino/settle.2", false, kBanksAndLeaves,
       false},  // the settlement journal of the caller's record
      {"ewcasino/settle.2", true, kBanksAndLeaves, false},  // never read as one
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.place + (c.targetExists ? " to a file" : " dangling"));
    std::filesystem::remove_all(host);  // a fresh host for each
    SetUp();
    const std::string place = host + "/" + c.place;
    const std::string target = temp / "target";
    const std::string kept = "not the game's\r\n";
    std::filesystem::remove(target);
    if (c.targetExists) WriteFileBytes(target, kept);
    std::filesystem::remove(place);
    std::filesystem::create_symlink(target, place);

    ProgramResult r = RunWithCaller("wyrmhold", {host, "1", "1", "--port", "1"}, host, c.caller);
    EXPECT_FALSE(r.timedOut) << r.out << r.err;
    if (c.targetExists) {
      EXPECT_EQ(ReadFileBytes(target), kept);
    } else {
      EXPECT_FALSE(PathExists(target));
    }
    if (c.refused) {
      EXPECT_TRUE(std::filesystem::is_symlink(place));
      EXPECT_NE(r.err.find("a symbolic link is in its place; not followed"), std::string::npos)
          << r.err;
    }
  }
}

// A link in the place of the casino's records is a refused visit like any
// other: the caller is told why the casino stays shut before the host's list
// comes back, the visit log has the visit's line, and the host's log the
// launcher's report; nothing is made through the link.
TEST_F(VisitFilesTest, ALinkInThePlaceOfTheCasinosRecordsIsARefusedVisit) {
  const std::string place = casino + "/casino.ply";
  const std::string target = temp / "target";
  std::filesystem::remove(place);
  std::filesystem::create_symlink(target, place);

  const std::string refusal =
      "The casino cannot open for you right now; please tell the sysop.\r\n";
  ProgramResult r = RunWithCaller("wyrmhold", {host, "1", "1", "--port", "1"}, host,
                                  {{"Your choice: ", "1"}, {refusal, ""}, {"Your choice: ", "q"}});
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(r.exitCode, 0) << r.err;
  const std::string report =
      "tarnlip: open casino.ply: a symbolic link is in its place; not followed; the casino is "
      "not started";
  EXPECT_EQ(r.err, report + "\n");
  EXPECT_TRUE(std::regex_match(
      ReadFileBytes(casino + "/ewcasino.log"),
      std::regex(R"(\d{4}-\d\d-\d\d \d\d:\d\d:\d\d node 1 player 1 "`@Morgana`2 the Red" ended )"
                 R"(error gold 0\+0 -> 0\+0 net 0\r\n)")))
      << ReadFileBytes(casino + "/ewcasino.log");
  EXPECT_NE(ReadFileBytes(host + "/wyrmhold.log").find(" " + report + "\r\n"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_symlink(place));
  EXPECT_FALSE(PathExists(target));
}

}  // namespace
