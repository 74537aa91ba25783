// --help and --version of every program, answered before anything else.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>

#include "tests/support/run_program.h"

namespace {

const char* const kPrograms[] = {"vexmoor", "tarnlip", "pelvan", "quillby", "zendel", "wyrmhold"};

std::set<std::string> Entries(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    names.insert(e.path().filename().string());
  return names;
}

TEST(Programs, HelpAndVersionGoToStandardOutputBeforeAnythingElse) {
  const std::string options =
      "\n  --help     show this help and exit\n  --version  show the version and exit\n";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    // A drop file and a casino directory the door programs would act on.
    TempDir dir;
    WriteFileBytes(dir / "INFO.1",
                   Crlf({"1", "2", "1", "0", "60", "Bob", "0", "0", "0", "0", "0", "0", "0", "0"}));
    WriteFileBytes(dir / "config.dat", Crlf({"S", "B", "", "", "", dir.path(), dir.path()}));
    const std::set<std::string> before = Entries(dir.path());

    ProgramResult help = RunProgram(program, {"--help", "INFO.1"}, dir.path(), "q");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program, 0), 0u) << help.out;
    ASSERT_GE(help.out.size(), options.size());
    EXPECT_EQ(help.out.substr(help.out.size() - options.size()), options);
    EXPECT_EQ(help.err, "");

    ProgramResult version = RunProgram(program, {"--version"}, dir.path(), "q");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(program) + " (Ember Wyvern Casino) " EWC_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(Entries(dir.path()), before);
  }
}

// The dynamic loader's own list of what a program loads, as ldd shows it.
TEST(Programs, StartWithoutASharedCppRuntime) {
  if (!EWC_STATIC_RUNTIME) GTEST_SKIP() << "built with EWC_STATIC_RUNTIME=OFF";
  for (const char* program : kPrograms) {
    ProgramResult r =
        RunProgram("/usr/bin/env", {"LD_TRACE_LOADED_OBJECTS=1", BinDir() + "/" + program}, "/tmp");
    EXPECT_EQ(r.exitCode, 0) << program << r.err;
    EXPECT_EQ(r.out.find("libstdc++"), std::string::npos) << program << "\n" << r.out;
    EXPECT_EQ(r.out.find("libgcc_s"), std::string::npos) << program << "\n" << r.out;
  }
}

}  // namespace
