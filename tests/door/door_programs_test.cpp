// The start of the two real door programs: the intake's failure paths reach
// standard error only, before anything is sent to the caller.
#include <gtest/gtest.h>

#include "tests/support/run_program.h"

namespace {

TEST(DoorPrograms, IntakeFailuresOfBothPrograms) {
  struct Case {
    std::string argument;
    std::string file;
    std::string bytes;
    std::string err;
  } cases[] = {
      {"info.7", "", "", "\nERROR: INFO.7 not found or BBS type not recognized.\n"},
      {"node.dat", "node.dat", "x\r\n",
       "\nERROR: NODE.DAT not found or BBS type not recognized.\n"},
      {"info.1", "info.1", "1\r\n3\r\n", "read info.1: read past end of file (2 of 10 lines)\n"},
  };
  for (const std::string program : {"vexmoor", "tarnlip"}) {
    for (const Case& c : cases) {
      TempDir dir;
      if (!c.file.empty()) WriteFileBytes(dir / c.file, c.bytes);
      ProgramResult r = RunProgram(program, {c.argument}, dir.path(), "Q", 5000);
      EXPECT_NE(r.exitCode, 0) << program << " " << c.argument;
      EXPECT_LT(r.exitCode, 128) << program << " " << c.argument;
      EXPECT_EQ(r.out, "") << program << " " << c.argument;
      EXPECT_NE(r.err.find(c.err), std::string::npos)
          << program << " " << c.argument << ": " << r.err;
    }
  }
}

}  // namespace
