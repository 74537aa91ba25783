// --help and --version of every program, answered before anything else.
#include <elf.h>
#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>

#include "tests/support/run_program.h"

namespace {

const char* const kPrograms[] = {"vexmoor", "tarnlip", "pelvan", "quillby", "zendel", "wyrmhold"};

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
    const std::set<std::string> before = DirectoryEntries(dir.path());

    ProgramResult help = RunProgram(program, {"--help", "INFO.1"}, dir.path(), "q");
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(std::string("Usage: ") + program, 0), 0u) << help.out;
    ASSERT_GE(help.out.size(), options.size());
    EXPECT_EQ(help.out.substr(help.out.size() - options.size()), options);
    EXPECT_EQ(help.err, "");
    // An installed tree has the man pages, not the source tree's docs/.
    EXPECT_EQ(help.out.find("docs/"), std::string::npos) << help.out;

    ProgramResult version = RunProgram(program, {"--version"}, dir.path(), "q");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.out, std::string(program) + " (Ember Wyvern Casino) " EWC_VERSION "\n");
    EXPECT_EQ(version.err, "");
    EXPECT_EQ(DirectoryEntries(dir.path()), before);
  }
}

// A program with a PT_INTERP header is started by the dynamic loader, which
// then maps every shared library it needs; a static PIE has none.
TEST(Programs, StartWithoutTheDynamicLoader) {
  if (!EWC_STATIC_RUNTIME) GTEST_SKIP() << "built with EWC_STATIC_RUNTIME=OFF";
  for (const char* program : kPrograms) {
    SCOPED_TRACE(program);
    const std::string image = ReadFileBytes(BinDir() + "/" + program);
    Elf64_Ehdr header;
    ASSERT_GE(image.size(), sizeof header);
    std::memcpy(&header, image.data(), sizeof header);
    ASSERT_EQ(std::memcmp(header.e_ident, ELFMAG, SELFMAG), 0);
    EXPECT_EQ(header.e_type, ET_DYN);  // position-independent
    ASSERT_GE(image.size(), header.e_phoff + size_t{header.e_phnum} * sizeof(Elf64_Phdr));
    for (size_t i = 0; i < header.e_phnum; ++i) {
      Elf64_Phdr segment;
      std::memcpy(&segment, image.data() + header.e_phoff + i * sizeof segment, sizeof segment);
      EXPECT_NE(segment.p_type, static_cast<Elf64_Word>(PT_INTERP));
    }
  }
}

}  // namespace
