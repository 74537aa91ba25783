// The command layer run for real: a driver program hands each command line to
// RunCommand, and a helper program started by it shows what it received.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

const std::string kHelpers = EWC_TEST_HELPERS_DIR;

// A copy of the argument-showing helper under `path`, runnable.
void InstallShowArgs(const std::string& path) {
  WriteFileBytes(path, ReadFileBytes(kHelpers + "/show_args"));
  chmod(path.c_str(), 0755);
}

ProgramResult RunCommands(const std::string& cwd, const std::vector<std::string>& commands,
                          const std::string& input = "") {
  return RunProgram(kHelpers + "/command_driver", commands, cwd, input);
}

// What the helper prints for arguments `args`, no input, started in `cwd`.
std::string Shown(const std::vector<std::string>& args, const std::string& cwd,
                  size_t inputBytes = 0) {
  std::string out;
  for (const std::string& a : args) out += "[" + a + "]\n";
  return out + "stdin " + std::to_string(inputBytes) + "\nin " + cwd + "\n";
}

class CommandTest : public ::testing::Test {
 protected:
  TempDir dir;
  std::string Cwd() const { return std::filesystem::canonical(dir.path()).string(); }
};

TEST_F(CommandTest, ProgramFoundIgnoringCaseAndWithoutDosSuffix) {
  InstallShowArgs(dir / "ShowArgs");
  ProgramResult r = RunCommands(
      dir.path(), {"showargs.exe one", "SHOWARGS two", "ShowArgs.COM three", "showargs.bat four"});
  EXPECT_EQ(r.out, Shown({"one"}, Cwd()) + Shown({"two"}, Cwd()) + Shown({"three"}, Cwd()) +
                       Shown({"four"}, Cwd()));
  EXPECT_EQ(r.err, "=0\n=0\n=0\n=0\ncwd " + Cwd() + "\n");
}

TEST_F(CommandTest, ProgramFoundOnSearchPathAndItsExitStatusReturned) {
  ProgramResult r = RunCommands(dir.path(), {"printf %s|%s a b", "false", "TRUE.EXE"});
  EXPECT_EQ(r.out, "a|b");
  EXPECT_EQ(r.err, "=0\n=1\n=0\ncwd " + Cwd() + "\n");
}

TEST_F(CommandTest, ShellCharactersReachTheChildAsPlainText) {
  InstallShowArgs(dir / "showargs");
  ProgramResult r = RunCommands(
      dir.path(), {"showargs a;b | c $(touch pwned) \"q r\" 'x' && `touch pwned2` >out.txt *\t~"});
  EXPECT_EQ(r.out, Shown({"a;b", "|", "c", "$(touch", "pwned)", "\"q", "r\"", "'x'", "&&", "`touch",
                          "pwned2`", ">out.txt", "*", "~"},
                         Cwd()));
  EXPECT_EQ(r.err, "=0\ncwd " + Cwd() + "\n");
  EXPECT_FALSE(PathExists(dir / "pwned"));
  EXPECT_FALSE(PathExists(dir / "pwned2"));
  EXPECT_FALSE(PathExists(dir / "out.txt"));
}

TEST_F(CommandTest, MissingProgramIsReportedOnce) {
  WriteFileBytes(dir / "notes.txt", "not a program");
  ProgramResult r = RunCommands(dir.path(), {"nothere.exe arg", "notes.txt", "true"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "Bad command or file name: nothere.exe\n=-1\n"
            "Bad command or file name: notes.txt\n=-1\n=0\ncwd " +
                Cwd() + "\n");
}

TEST_F(CommandTest, NulRedirections) {
  InstallShowArgs(dir / "showargs");
  ProgramResult r = RunCommands(
      dir.path(),
      {"showargs a <nul", "showargs b >nul <nul", "showargs c > NUL < nul", "showargs d"}, "xyz");
  EXPECT_EQ(r.out, Shown({"a"}, Cwd(), 0) + Shown({"d"}, Cwd(), 3));
  EXPECT_EQ(r.err, "=0\n=0\n=0\n=0\ncwd " + Cwd() + "\n");
}

// The module's batch file as installation writes it, plus remarks: it copies
// the drop file and the player file, changes folder, runs the program with
// the batch file's arguments and changes back.
TEST_F(CommandTest, BatchFileCopiesChangesFolderAndReplacesParameters) {
  std::filesystem::create_directories(dir / "Wyrm/Casino");
  const std::string host = Cwd() + "/Wyrm";
  const std::string casino = host + "/Casino";
  // The folders as a DOS sysop types them: backslashes, another letter case.
  std::string dosHost = host, dosCasino = host + "/CASINO";
  std::replace(dosHost.begin(), dosHost.end(), '/', '\\');
  std::replace(dosCasino.begin(), dosCasino.end(), '/', '\\');
  InstallShowArgs(host + "/vexmoor");
  WriteFileBytes(host + "/INFO.1", "drop file\r\n");
  WriteFileBytes(host + "/player.dat", "new players");
  WriteFileBytes(casino + "/PLAYER.DAT", "old players, longer");
  const std::vector<std::string> lines = {
      "@echo off",
      "rem copy the caller's files",
      ":: and a remark of the other kind",
      "",
      "copy %1 " + dosCasino + " >nul",
      "copy player.dat casino >nul",
      "copy vexmoor.exe casino\\ >nul",
      "copy missing.txt casino >nul",
      "cd " + dosCasino,
      "VEXMOOR.EXE %1 %2 [%3] 100%% <nul",
      "cd " + dosHost,
      "vexmoor %0",
  };
  std::string batch;
  for (const std::string& line : lines) batch += line + "\r\n";
  WriteFileBytes(host + "/EWCASINO.BAT", batch);
  ProgramResult r = RunCommands(host, {"call ewcasino.bat info.1 second"}, "ab");
  EXPECT_EQ(r.out, Shown({"info.1", "second", "[]", "100%"}, casino, 0) +
                       Shown({"ewcasino.bat"}, host, 2));
  EXPECT_EQ(r.err, "=0\ncwd " + host + "\n");

  EXPECT_EQ(ReadFileBytes(casino + "/INFO.1"), "drop file\r\n");
  // The existing file of another spelling is replaced, not joined by a second one.
  EXPECT_EQ(ReadFileBytes(casino + "/PLAYER.DAT"), "new players");
  EXPECT_FALSE(PathExists(casino + "/player.dat"));
  // The program keeps its real name and stays runnable.
  struct stat st;
  ASSERT_EQ(stat((casino + "/vexmoor").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0755u);
  EXPECT_EQ(ReadFileBytes(casino + "/vexmoor"), ReadFileBytes(kHelpers + "/show_args"));
  EXPECT_FALSE(PathExists(casino + "/missing.txt"));
}

TEST_F(CommandTest, BatchFileFoundWithoutItsSuffix) {
  InstallShowArgs(dir / "showargs");
  WriteFileBytes(dir / "go.bat", "showargs %1\n");
  ProgramResult r = RunCommands(dir.path(), {"GO first"});
  EXPECT_EQ(r.out, Shown({"first"}, Cwd()));
}

TEST_F(CommandTest, BuiltInFailuresAreReportedUnlessSilenced) {
  WriteFileBytes(dir / "a.txt", "keep me");
  ProgramResult r = RunCommands(dir.path(), {"cd nowhere", "copy nothing.txt b.txt",
                                             "copy a.txt A.TXT", "copy nothing.txt b.txt >nul"});
  EXPECT_EQ(r.err,
            "Invalid directory - nowhere\n=1\n"
            "File not found - nothing.txt\n=1\n"
            "File cannot be copied onto itself - a.txt\n=1\n"
            "=1\ncwd " +
                Cwd() + "\n");
  EXPECT_EQ(ReadFileBytes(dir / "a.txt"), "keep me");
  EXPECT_EQ(r.out, "");
}

TEST_F(CommandTest, CopyToANamedFile) {
  WriteFileBytes(dir / "Uinstll.dat", "line 1\r\n");
  WriteFileBytes(dir / "3RDPARTY.DAT", "old list with more lines\r\n");
  ProgramResult r = RunCommands(dir.path(), {"copy uinstll.dat 3rdparty.dat > nul"});
  EXPECT_EQ(r.err, "=0\ncwd " + Cwd() + "\n");
  EXPECT_EQ(ReadFileBytes(dir / "3RDPARTY.DAT"), "line 1\r\n");
  EXPECT_FALSE(PathExists(dir / "3rdparty.dat"));
}

// A copy keeps its source's mode, all but the others' write: a drop file a
// board left open to everyone never becomes a batch file's copy anyone may
// change, whether the copy is new or written over.
TEST_F(CommandTest, CopyIsNeverWritableByOthers) {
  const struct {
    mode_t source;
    mode_t copy;
  } cases[] = {{0666, 0664}, {0777, 0775}, {0644, 0644}, {0600, 0600}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    WriteFileBytes(dir / "INFO.1", "drop file\r\n");
    ASSERT_EQ(chmod((dir / "INFO.1").c_str(), c.source), 0);
    for (bool exists : {false, true}) {
      if (!exists) std::filesystem::remove(dir / "copy.1");
      ProgramResult r = RunCommands(dir.path(), {"copy INFO.1 copy.1"});
      EXPECT_EQ(r.err, "=0\ncwd " + Cwd() + "\n");
      struct stat st;
      ASSERT_EQ(stat((dir / "copy.1").c_str(), &st), 0);
      EXPECT_EQ(st.st_mode & 0777, c.copy) << (exists ? "written over" : "new");
    }
  }
}

// A copy onto a file another account owns and the copier's group may write
// (the caller's drop file on a port where callers' accounts share the game)
// lands and succeeds: the mode is already the source's, so nothing needs
// the owner's right to change it.
TEST_F(CommandTest, CopyOntoAGroupWritableFileOfAnotherAccount) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to copy as another account";
  if (!PathExists("/usr/bin/setpriv")) GTEST_SKIP() << "setpriv is not installed";
  const gid_t group = 64000;
  ASSERT_EQ(chmod(dir.path().c_str(), 0777), 0);
  WriteFileBytes(dir / "INFO.1", "new\r\n");
  WriteFileBytes(dir / "copy.1", "the earlier caller's\r\n");
  for (const char* name : {"INFO.1", "copy.1"}) {
    ASSERT_EQ(chown((dir / name).c_str(), 64001, group), 0);
    ASSERT_EQ(chmod((dir / name).c_str(), 0664), 0);
  }
  ProgramResult r =
      RunProgram("/usr/bin/setpriv",
                 {"--reuid=64002", "--regid=" + std::to_string(group), "--clear-groups",
                  kHelpers + "/command_driver", "copy INFO.1 copy.1"},
                 dir.path());
  EXPECT_EQ(r.err, "=0\ncwd " + Cwd() + "\n");
  EXPECT_EQ(ReadFileBytes(dir / "copy.1"), "new\r\n");
}

// How a door in a batch file ended reaches whoever ran the batch file: the
// last program line that failed decides, whatever follows it.
TEST_F(CommandTest, BatchFileStatusIsItsLastFailedProgramLine) {
  for (int status : {1, 22, 23}) {
    const std::string name = dir / ("exits" + std::to_string(status));
    WriteFileBytes(name, "#!/bin/sh\nexit " + std::to_string(status) + "\n");
    chmod(name.c_str(), 0755);
  }
  WriteFileBytes(dir / "inner.bat", "exits23\r\ntrue\r\n");
  const struct {
    const char* batch;
    const char* result;
  } cases[] = {
      {"true\r\ntrue\r\n", "=0\n"},
      {"exits22\r\ncd .\r\ntrue <nul\r\n", "=22\n"},  // the tidy-up after the door
      {"exits22\r\nexits1\r\n", "=1\n"},
      {"exits1\r\nexits22\r\n", "=22\n"},
      {"copy nothing.txt b.txt >nul\r\ncd nowhere >nul\r\ntrue\r\n", "=0\n"},
      {"exits22\r\nnothere\r\ntrue\r\n", "Bad command or file name: nothere\n=-1\n"},
      {"call inner.bat\r\ntrue\r\n", "=23\n"},
  };
  for (const auto& c : cases) {
    WriteFileBytes(dir / "door.bat", c.batch);
    ProgramResult r = RunCommands(dir.path(), {"call door.bat"});
    EXPECT_EQ(r.err, c.result + ("cwd " + Cwd() + "\n")) << c.batch;
  }
}

TEST_F(CommandTest, BatchFileStartingItselfEndsWithAMessage) {
  WriteFileBytes(dir / "loop.bat", "call loop.bat\r\n");
  ProgramResult r = RunCommands(dir.path(), {"loop"});
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.err, "Batch files nested too deeply: loop.bat\n=-1\ncwd " + Cwd() + "\n");
}

// A hang-up signalled to the door's process group ends a program started the
// ordinary way; a shielded one, also one started from a batch file, runs on
// in a group of its own.
TEST_F(CommandTest, AShieldedProgramOutlivesAHangUpOfTheDoorsGroup) {
  WriteFileBytes(dir / "hangup", ReadFileBytes(kHelpers + "/hang_up_group"));
  chmod((dir / "hangup").c_str(), 0755);
  WriteFileBytes(dir / "settle.bat", "@echo off\r\nhangup\r\n");
  ProgramResult r = RunCommands(dir.path(), {"hangup", "shielded:hangup", "shielded:call settle"});
  EXPECT_EQ(r.out, "survived, in its own group\nsurvived, in its own group\n");
  EXPECT_EQ(r.err, "=" + std::to_string(128 + SIGHUP) + "\n=0\n=0\ncwd " + Cwd() + "\n");
}

}  // namespace
