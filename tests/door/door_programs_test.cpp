// The start of the two real door programs: the intake's failure paths reach
// standard error only, before anything is sent to the caller.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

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

// A drop file that is no regular file, or whose lines are longer than any
// drop file's, is refused at once with one line: nothing waits on a FIFO,
// and a 200 MB line is never read into memory.
TEST(DoorPrograms, DropFilesNoBbsWritesAreRefusedAtOnce) {
  const struct {
    const char* name;
    std::function<void(const std::string& path)> make;
    std::string err;
  } cases[] = {
      {"a FIFO", [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); },
       "open info.1: not a regular file\n"},
      {"a device",
       [](const std::string& path) { std::filesystem::create_symlink("/dev/zero", path); },
       "open info.1: not a regular file\n"},
      {"a line of 200 MB",
       [](const std::string& path) {
         WriteFileBytes(path, "4\r\n3\r\n\r\n\r\n60\r\n");
         ASSERT_EQ(truncate(path.c_str(), 200 << 20), 0);  // NUL bytes, no line end
       },
       "read info.1: line 6 is longer than 4096 bytes\n"},
  };
  for (const std::string program : {"vexmoor", "tarnlip"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(program + ", " + c.name);
      TempDir dir;
      c.make(dir / "info.1");
      ProgramResult r = RunProgram(program, {"info.1"}, dir.path(), "Q", 5000);
      EXPECT_FALSE(r.timedOut);
      EXPECT_EQ(r.exitCode, 1);
      EXPECT_EQ(r.out, "");
      EXPECT_EQ(r.err, program + ": " + c.err);
    }
  }
}

}  // namespace
