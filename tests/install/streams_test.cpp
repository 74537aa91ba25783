// The programs started with standard streams closed, as a careless BBS or a
// daemon's wrapper may start a door: the first file a program opens would
// take the closed descriptor's number, and what the program writes to that
// stream would land in the file.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// `command` run through the shell with the given redirections (such as
// "2>&-"), in `cwd`.
ProgramResult RunClosed(const std::string& command, const std::string& closed,
                        const std::string& cwd, const std::string& input = "") {
  return RunProgram("/bin/sh", {"-c", "exec " + command + " " + closed}, cwd, input);
}

TEST(Programs, StartedWithStandardStreamsClosedWriteNothingIntoTheirFiles) {
  TempDir dir;
  const std::string host = dir / "wyrm";
  ASSERT_EQ(RunProgram("wyrmhold", {"--setup", host}, dir.path()).exitCode, 0);
  const std::string package = BinDir() + "/../package";
  ProgramResult install = RunProgram(package + "/quillby", {}, package, "I3" + host + "\r4");
  ASSERT_NE(install.out.find("Installation Complete!"), std::string::npos) << install.out;
  const std::string casino = host + "/ewcasino";
  const std::string players = ReadFileBytes(host + "/player.dat");

  // The bridge's reports about a refused Form B and a record past the end.
  const std::string pelvan = casino + "/pelvan";
  WriteFileBytes(casino + "/temp.1", Crlf({" 9", "Other", " 1", " 2", " 1", " 3"}));
  const struct {
    std::string args;
    std::string closed;
  } bridgeRuns[] = {
      {"Write 0 temp.1 " + host + "/player.dat", "2>&-"},
      {"Read 9 temp.1 " + host + "/player.dat", ">&- 2>&-"},
  };
  for (const auto& run : bridgeRuns) {
    SCOPED_TRACE(run.args + " " + run.closed);
    ProgramResult r = RunClosed(pelvan + " " + run.args, run.closed, casino);
    EXPECT_NE(r.exitCode, 0);
    EXPECT_TRUE(ReadFileBytes(host + "/player.dat") == players);  // whole bytes, not shown
  }

  // A visit whose launcher has a report to make (the host's drop-file copy
  // cannot be written): it goes to no file and never to the caller's line.
  WriteFileBytes(casino + "/INFO.1", Crlf({"0", "2", "0", "0", "60", "Sir Roderick", "John", "Doe",
                                           "COM1", "38400", "0", "0", "0", "0"}));
  ASSERT_EQ(mkdir((host + "/INFO.1").c_str(), 0755), 0);
  ProgramResult visit = RunClosed(casino + "/tarnlip INFO.1", "2>&-", casino, "  R");
  EXPECT_EQ(visit.exitCode, 0);
  EXPECT_NE(visit.out.find("Please wait while I load"), std::string::npos) << visit.out;
  EXPECT_EQ(visit.out.find("tarnlip:"), std::string::npos) << visit.out;
  EXPECT_EQ(ReadFileBytes(casino + "/casino.ply").size(), 61u);
  EXPECT_TRUE(ReadFileBytes(host + "/player.dat") == players);  // whole bytes, not shown
}

}  // namespace
