// The real tarnlip settling a visit with hostile input and a full disk: the
// casino's part is played by a script that saves the caller's record, the
// real bridge hands the gold back to the host directory's player file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "launcher/launcher.h"
#include "platform/record_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directory(casinoDir);
    std::filesystem::create_directory(hostDir);
    WriteCasinoConfig(casinoDir + "/config.dat", {"Sysop", "BBS", "", "", "", hostDir, casinoDir});
    std::filesystem::create_symlink(BinDir() + "/pelvan", casinoDir + "/pelvan");
    RecordFile players(hostDir + "/player.dat", host_player_layout::kSize);
    for (int i = 0; i < 3; ++i) {
      HostPlayerRecord host;
      host.setHostName("Player " + std::to_string(i));
      host.setGoldInHand(100 + i);
      players.Write(i, host.bytes());
    }
    WriteFileBytes(hostDir + "/lognow.txt", "old news\r\n");
    SetAlias("`@Morgana");

    // The caller's record as the previous visit left it, and as this visit's
    // casino saves it.
    CasinoPlayer saved;
    saved.playerName = "`@Morgana      ";
    saved.goldInHand = 1200;
    saved.goldInBank = 30;
    saved.recordNumber = 3;
    saved.sessionNet = -1500;
    saved.lotteryWon = 40000;
    saved.bbsMinutesLeft = 37;
    CasinoPlayer before = saved;
    before.sessionNet = 999;
    CasinoPlayerFile(casinoDir + "/saved.ply").Write(3, saved);
    CasinoPlayerFile(casinoDir + "/casino.ply").Write(3, before);
    WriteFileBytes(casinoDir + "/vexmoor",
                   "#!/bin/sh\ncp saved.ply casino.ply\ntouch casino-ran\n");
    ASSERT_EQ(chmod((casinoDir + "/vexmoor").c_str(), 0755), 0);
  }

  // The host's INFO.1 for player 2 of a remote caller, as the batch file
  // copied it into the casino directory.
  void SetAlias(const std::string& alias) {
    const std::string info = Crlf({"2", "2", "1", "0", "60", alias, "Robert", "Tester", "COM1",
                                   "38400", "80", "25", "WYRM", "1"});
    WriteFileBytes(casinoDir + "/INFO.1", info);
    WriteFileBytes(hostDir + "/INFO.1", info);
  }

  int32_t HostGold() const {
    return HostPlayerRecord(RecordFile(hostDir + "/player.dat", host_player_layout::kSize).Read(2))
        .goldInHand();
  }

  ProgramResult Launch() { return RunProgram("tarnlip", {"INFO.1"}, casinoDir); }

  TempDir temp;
  const std::string casinoDir = temp / "ewcasino";
  const std::string hostDir = temp / "host";
};

// The alias comes from the drop file; the news every player reads carries
// none of its control bytes (here a screen clear, a bell and a lone CR).
TEST_F(LauncherRun, TheNewsCarriesNoControlByteOfTheAlias) {
  SetAlias("`@Mor\x1b[2Jga\x07na\r");
  const ProgramResult r = Launch();
  EXPECT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"),
            "old news\r\n" + Crlf(NewsLines("`@Mor?[2Jga?na?", -1500, 40000)));
}

// A disk that fills while the news is appended: the news log keeps whole
// lines, the failure is reported, and the gold has gone back all the same.
TEST_F(LauncherRun, AFullDiskLeavesTheNewsInWholeLines) {
  std::vector<std::string> older;
  for (int i = 0; i < 100; ++i) older.push_back("`2Older news, line " + std::to_string(i));
  const std::string news = Crlf(older);
  WriteFileBytes(hostDir + "/lognow.txt", news);
  const ProgramResult r = RunWithFileSizeLimit(news.size() + 30, "tarnlip", {"INFO.1"}, casinoDir);
  EXPECT_FALSE(r.timedOut);
  EXPECT_NE(r.err.find("lognow.txt: File too large"), std::string::npos) << r.err;
  EXPECT_EQ(ReadFileBytes(hostDir + "/lognow.txt"), news);
  EXPECT_EQ(HostGold(), 1200);
}

// A link in the place of a per-node file the launcher creates is refused,
// never written through.
TEST_F(LauncherRun, LinksInThePlaceOfPerNodeFilesAreNeverWrittenThrough) {
  for (const std::string& file :
       {casinoDir + "/wyrmtmp.1", casinoDir + "/temp.1", hostDir + "/INFO.1"}) {
    SCOPED_TRACE(file);
    std::filesystem::remove_all(casinoDir);
    std::filesystem::remove_all(hostDir);
    SetUp();
    WriteFileBytes(temp / "victim.txt", "precious");
    std::filesystem::remove(file);
    std::filesystem::create_symlink(temp / "victim.txt", file);
    const ProgramResult r = Launch();
    EXPECT_FALSE(r.timedOut);
    EXPECT_NE(r.err.find("a symbolic link is in its place; not followed"), std::string::npos)
        << r.err;
    EXPECT_EQ(ReadFileBytes(temp / "victim.txt"), "precious");
    EXPECT_TRUE(std::filesystem::is_symlink(file));
  }
}

// The launcher reads the drop file's first 14 lines, no further and none of
// them longer than a text line may be.
TEST_F(LauncherRun, ADropFileLineTooLongIsRefusedBeforeTheCasinoRuns) {
  const std::string path = casinoDir + "/INFO.1";
  WriteFileBytes(path, Crlf({"2", "2", "1", "0", "60", "`@Morgana", "Robert", "Tester", "COM1",
                             "38400", "80"}));
  ASSERT_EQ(truncate(path.c_str(), 200 << 20), 0);  // line 12: 200 MB of NUL bytes
  const ProgramResult r = Launch();
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.err, "tarnlip: read INFO.1: line 12 is longer than 4096 bytes\n");
  EXPECT_FALSE(PathExists(casinoDir + "/casino-ran"));
  EXPECT_EQ(HostGold(), 102);
}

}  // namespace
