// cmake --install into a temporary prefix: the programs in games/, the
// package files in share/ewcasino/package, the man pages and the
// documentation, and the casino installed from that tree
// into a demo host game, with a visit played through it.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>
#include <vector>

#include "platform/record_file.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

// Compared with the whole listing of bin/, so a program added to or dropped from the install rules
// has to be changed here as well.
const std::set<std::string> kPrograms = {"pelvan",  "quillby",  "tarnlip",
                                         "vexmoor", "wyrmhold", "zendel"};
const std::set<std::string> kPackageFiles = {"config.dat", "embrcas.ans", "ewcasino.cfg",
                                             "readme.txt"};

class InstalledTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each test installs into a temporary prefix of its own. When the install fails, the assertion
    // in SetUp keeps the test body from running.
    ProgramResult r =
        RunProgram(EWC_CMAKE, {"--install", EWC_BUILD_DIR, "--prefix", prefix}, root.path());
    ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  }

  TempDir root;
  std::string prefix = root / "usr";
  std::string bin = prefix + "/games";
  std::string package = prefix + "/share/ewcasino/package";
};

TEST_F(InstalledTree, HoldsTheProgramsAndThePackageFiles) {
  // Nothing outside the prefix: the systemd units and the logrotate file
  // are the Debian package's alone.
  EXPECT_EQ(DirectoryEntries(prefix), (std::set<std::string>{"games", "share"}));
  EXPECT_EQ(DirectoryEntries(prefix + "/share"), (std::set<std::string>{"doc", "ewcasino", "man"}));
  EXPECT_EQ(DirectoryEntries(prefix + "/share/man/man6"),
            (std::set<std::string>{"pelvan.6.gz", "tarnlip.6.gz", "vexmoor.6.gz", "wyrmhold.6.gz",
                                   "zendel.6.gz"}));
  EXPECT_EQ(DirectoryEntries(prefix + "/share/man/man8"), std::set<std::string>{"quillby.8.gz"});
  EXPECT_EQ(DirectoryEntries(bin), kPrograms);
  for (const std::string& program : kPrograms) {
    EXPECT_EQ(ReadFileBytes(bin + "/" + program), ReadFileBytes(BinDir() + "/" + program))
        << program;
    EXPECT_EQ(access((bin + "/" + program).c_str(), X_OK), 0) << program;
  }
  EXPECT_EQ(DirectoryEntries(package), kPackageFiles);
  for (const std::string& file : kPackageFiles)
    EXPECT_EQ(ReadFileBytes(package + "/" + file),
              ReadFileBytes(std::string(EWC_BUILD_DIR) + "/package/" + file))
        << file;
}

// The sysop runs the installed quillby from anywhere: it takes config.dat and
// the data files from share/ewcasino/package and the programs from games/.
TEST_F(InstalledTree, InstallsTheCasinoAndAVisitPlaysThroughIt) {
  const std::string host = root / "wyrm";
  const std::string casino = host + "/ewcasino";
  // Full paths are used from here on, so the installed copies run and not those in the build tree.
  ASSERT_EQ(RunProgram(bin + "/wyrmhold", {"--setup", host}, root.path()).exitCode, 0);
  // The keys type the path of the host game just set up into the form, ended by Enter.
  ProgramResult install = RunProgram(bin + "/quillby", {}, root.path(), "I3" + host + "\r4");
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_NE(install.out.find(" Wyrm Path     /bbs/wyrm"), std::string::npos);  // the shipped form
  EXPECT_NE(install.out.find("Installation Complete!"), std::string::npos);
  for (const char* program : {"vexmoor", "tarnlip", "pelvan", "quillby"})
    EXPECT_EQ(ReadFileBytes(casino + "/" + program), ReadFileBytes(bin + "/" + program)) << program;
  // zendel goes into the host's own directory, not into the casino's like the other four.
  EXPECT_EQ(ReadFileBytes(host + "/zendel"), ReadFileBytes(bin + "/zendel"));
  for (const char* file : {"embrcas.ans", "ewcasino.cfg", "readme.txt"})
    EXPECT_EQ(ReadFileBytes(casino + "/" + file), ReadFileBytes(package + "/" + file)) << file;

  // Morgana (record 1: 25000 in hand, 120000 in the bank) banks 5000 and leaves.
  ProgramResult visit = RunWithCaller(bin + "/wyrmhold", {host, "1", "1", "--port", "1"}, host,
                                      {{"Your choice: ", "1"},
                                       {"Press a key", " "},
                                       {"Smash a key", " "},
                                       {"Your Command", "V"},
                                       {"Your command", "D"},
                                       {"AMOUNT:", "5000\r"},
                                       {"Your command", "R"},
                                       {"Your Command", "Q"},
                                       {"Your choice: ", "q"}});
  // Checked first, because a prompt that never came would leave the visit unfinished and make the
  // gold figures below meaningless.
  ASSERT_FALSE(visit.timedOut) << visit.out << visit.err;
  EXPECT_EQ(visit.exitCode, 0) << visit.err;
  // Opened only after the host has ended, so it reads what the visit left on disk.
  RecordFile players(host + "/player.dat", host_player_layout::kSize,
                     RecordFile::Open::ExistingOnly);
  HostPlayerRecord morgana(players.Read(1));
  // The 5000 moves from hand to bank: 25000 becomes 20000 and 120000 becomes 125000, with the
  // total still 145000. This shows that the deposit made inside the casino came back to the host's
  // player file.
  EXPECT_EQ(morgana.goldInHand(), 20000);
  EXPECT_EQ(morgana.goldInBank(), 125000);
}

// As a Debian package's maintainer scripts run the installed quillby: from
// the root folder, with the names given, and purged at the end.
TEST_F(InstalledTree, InstallsAndPurgesByCommandAsAPackageDoes) {
  const std::string host = root / "wyrm";
  const std::string casino = host + "/ewcasino";
  ASSERT_EQ(RunProgram(bin + "/wyrmhold", {"--setup", host}, root.path()).exitCode, 0);
  const std::string list = ReadFileBytes(host + "/3rdparty.dat");
  ProgramResult install =
      RunProgram(bin + "/quillby", {"install", host, "--sysop", "Ann", "--bbs", "Dragon"}, "/");
  ASSERT_EQ(install.exitCode, 0) << install.out << install.err;
  EXPECT_EQ(install.err, "");
  for (const char* program : {"vexmoor", "tarnlip", "pelvan", "quillby"})
    EXPECT_EQ(ReadFileBytes(casino + "/" + program), ReadFileBytes(bin + "/" + program)) << program;
  for (const char* file : {"embrcas.ans", "ewcasino.cfg", "readme.txt"})
    EXPECT_EQ(ReadFileBytes(casino + "/" + file), ReadFileBytes(package + "/" + file)) << file;
  EXPECT_EQ(ReadFileBytes(casino + "/config.dat").substr(0, 13), "Ann\r\nDragon\r\n");
  ProgramResult check = RunProgram(bin + "/quillby", {"check", host}, "/", "", 60000);
  EXPECT_EQ(check.exitCode, 0) << check.err;

  ProgramResult purge = RunProgram(bin + "/quillby", {"remove", host, "--purge"}, "/");
  EXPECT_EQ(purge.exitCode, 0) << purge.err;
  EXPECT_FALSE(PathExists(casino));
  EXPECT_FALSE(PathExists(host + "/ewcasino.bat"));
  EXPECT_FALSE(PathExists(host + "/zendel"));
  EXPECT_EQ(ReadFileBytes(host + "/3rdparty.dat"), list);
}

}  // namespace
