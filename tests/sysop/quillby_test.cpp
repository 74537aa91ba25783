// The sysop utility run for real: keys scripted on its standard input, in
// temporary directories holding a package, a host game directory and the
// casino's files.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/run_program.h"

namespace {

// Runs the real quillby with scripted keys and compares the exact bytes of its screens, the files
// it leaves and its exit status. Header, Item and the screen constants build the expected output;
// ConfigDat and Encode build the expected files. PackageFixture lays out a package and an empty
// host directory, InstalledFixture a host with the casino in it, each in a new temporary
// directory, so the tests share no files. Keys are taken by whichever prompt is open, so a key
// string has to follow the screens in order. The last tests run the utility inside tmux to see a
// real terminal.
const std::string kRule = "-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-";
// Tests add the colour reset themselves: a fatal end writes "\x1b[0m" without the line end that
// kEnd has.
const std::string kFatal = "An unexpected FATAL error has occurred.\r\n";
const std::string kEntryCall = "call ewcasino.bat info.*";
// The blank at the end belongs to the line. Removal compares whole lines, so the same text without
// it is not taken for the casino's entry.
const std::string kEntryName = "`0Ember `4Wyvern `0Casino ";

// The screen heading; the next colour change is the caller's.
std::string Header(const std::string& subtitle) {
  // Each heading starts with a colour reset and a clear, so the expected output of several screens
  // is simply their texts joined.
  return "\x1b[0m\x1b[2J\x1b[H\x1b[1;37mEmber Wyvern Casino\x1b[0;32m" + subtitle +
         "\x1b[0;34m\r\n" + kRule + "\r\n\r\n";
}

// One menu line written while the colour is already green.
std::string Item(const std::string& key, const std::string& text) {
  // The colour goes back to green after the key, so items can be chained without setting it again.
  // The key is the first letter of the word: "I" and "nstall EW Casino" show as "(I)nstall EW
  // Casino".
  return "(\x1b[0;35m" + key + "\x1b[0;32m)" + text + "\r\n";
}

// Built at start-up from Header, which reads kRule. Constants of one source file are initialised
// in the order they are defined, so kRule has to stay above this one.
const std::string kMainMenu = Header(" - Sysop Utility V2.0   Main Menu") + "\x1b[0;32m" +
                              Item("I", "nstall EW Casino") + Item("U", "n-Install Casino") +
                              Item("M", "odify Config file") + Item("S", "elect Game Options") +
                              Item("Q", "uit to Dos") + "\r\nYour Command ;";
const std::string kEnd = "\x1b[0m\r\n";

std::string ConfigDat(const std::string& host, const std::string& casino,
                      const std::string& sysop = "Sysop", const std::string& bbs = "My BBS") {
  return Crlf({sysop, bbs, "", "", "", host, casino});
}

bool IsKey(const std::string& keys, char lower) {
  // Works out the capital from the small letter: 'i' - 'a' + 'A' is 'I'. An empty string gives a
  // zero character here and matches no letter.
  return keys[0] == lower || keys[0] == lower - 'a' + 'A';
}

bool IsExecutable(const std::string& path) {
  // A file that does not exist also counts as not executable.
  return access(path.c_str(), X_OK) == 0;
}

// Standard input is closed after the last key, so a key string that forgets to quit ends in exit
// status 1 instead of waiting for the timeout.
ProgramResult Quillby(const std::string& cwd, const std::string& keys,
                      const std::string& program = "quillby") {
  return RunProgram(program, {}, cwd, keys);
}

// Where installation looks for its files when the utility runs from build/bin.
std::string PackagePlaces(const std::string& workingDirectory) {
  // Names the places in the order the error message lists them. The last is found by cutting the
  // final part of the program folder: /w/build/bin gives /w/build/share/ewcasino/package.
  const std::string bin = BinDir();
  return "the working directory (" + workingDirectory + "), " + bin + " and " +
         bin.substr(0, bin.rfind('/')) + "/share/ewcasino/package";
}

// An installation package with small stand-ins for the programs, so that
// every copy can be checked byte for byte.
struct PackageFixture {
  // Has to be the first member: the paths below are initialised from it in order of declaration.
  TempDir root;
  std::string package = root / "package";
  std::string host = root / "wyrm";
  std::string casino = host + "/ewcasino";

  PackageFixture() {
    mkdir(package.c_str(), 0755);
    mkdir(host.c_str(), 0755);
    WriteFileBytes(host + "/player.dat", std::string(236, '\0'));
    for (const char* program : {"vexmoor", "pelvan", "quillby", "tarnlip", "zendel"}) {
      WriteFileBytes(package + "/" + program, std::string("#!/bin/sh\n# ") + program + "\n");
      chmod((package + "/" + program).c_str(), 0755);
    }
    for (const char* file : {"readme.txt", "embrcas.ans"})
      WriteFileBytes(package + "/" + file, std::string("contents of ") + file + "\r\n");
    WriteFileBytes(package + "/ewcasino.cfg", std::string(36, '\x07'));
    WriteFileBytes(package + "/config.dat", ConfigDat("/nowhere", "/nowhere/ewcasino"));
  }

  // The main menu's I, the host directory typed as `typed`, then Install Now.
  std::string InstallKeys(const std::string& typed) const { return "i3" + typed + "\r4"; }
};

// A fresh run for each case; the whole output is one menu and the closing reset, so nothing is
// echoed for the quit key.
TEST(Quillby, MainMenuIsDrawnExactlyAndQuitsWithEitherCase) {
  TempDir dir;
  for (const char* quit : {"q", "Q"}) {
    ProgramResult r = Quillby(dir.path(), quit);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, kMainMenu + kEnd);
  }
}

// Four keys give four redraws after the first menu. The arrow's three bytes must count as one key:
// taken singly they would give seven menus instead of five.
TEST(Quillby, KeysOutsideTheMenuOnlyRedrawIt) {
  TempDir dir;
  ProgramResult r = Quillby(dir.path(), "x7\x1b[A q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kMainMenu + kMainMenu + kMainMenu + kMainMenu + kMainMenu + kEnd);
}

// The first read already meets the end of input. The screen closes as it does on quitting, and
// only the exit status, 1, tells the two apart.
TEST(Quillby, EndOfKeyboardInputEndsTheUtility) {
  TempDir dir;
  ProgramResult r = Quillby(dir.path(), "");
  EXPECT_FALSE(r.timedOut);
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kMainMenu + kEnd);
}

TEST(QuillbyInstall, InstallsIntoTheHostDirectory) {
  PackageFixture f;
  WriteFileBytes(f.host + "/3rdparty.dat", "other module\r\n`0Other\r\n");
  ProgramResult r = Quillby(f.package, f.InstallKeys(f.host));
  ASSERT_EQ(r.exitCode, 0) << r.err;

  std::string form = Item("1", " Sysop Name    Sysop") + Item("2", " BBS Name      My BBS");
  std::string expected =
      kMainMenu + Header(" - Installation Utility V2.0") + "\x1b[4;1H" + "\x1b[0;32m" + form +
      Item("3", " Wyrm Path     /nowhere") + Item("4", " Install Now") + Item("5", " Cancel") +
      "\r\nYour Command ;" + "\x1b[6;19H" + std::string(50, ' ') + "\r\n\x1b[6;19H" + f.host +
      "\r\n\x1b[4;1H" + form + Item("3", " Wyrm Path     " + f.host) + Item("4", " Install Now") +
      Item("5", " Cancel") + "\r\nYour Command ;" + "\r\n\r\nCreating " + f.casino +
      "\r\nMoving Files................\r\nAppending 3rdParty.dat\r\nCreating Config.dat\r\n"
      "Creating Ewcasino.bat\r\n\r\nInstallation Complete!\r\n\x1b[0m";
  EXPECT_EQ(r.out, expected);

  struct stat st;
  ASSERT_EQ(stat(f.casino.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"),
            "other module\r\n`0Other\r\n" + Crlf({kEntryCall, kEntryName}));
  EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino));
  EXPECT_EQ(
      ReadFileBytes(f.host + "/ewcasino.bat"),
      Crlf({"@echo off", "copy %1 " + f.casino + " >nul", "copy player.dat " + f.casino + " >nul",
            "cd " + f.casino, "tarnlip %1", "cd " + f.host, "zendel <nul"}));
  for (const char* program : {"vexmoor", "pelvan", "quillby", "tarnlip"}) {
    EXPECT_EQ(ReadFileBytes(f.casino + "/" + program), ReadFileBytes(f.package + "/" + program));
    EXPECT_TRUE(IsExecutable(f.casino + "/" + program)) << program;
  }
  EXPECT_EQ(ReadFileBytes(f.host + "/zendel"), ReadFileBytes(f.package + "/zendel"));
  EXPECT_TRUE(IsExecutable(f.host + "/zendel"));
  EXPECT_FALSE(PathExists(f.casino + "/zendel"));
  for (const char* file : {"readme.txt", "embrcas.ans", "ewcasino.cfg"})
    EXPECT_EQ(ReadFileBytes(f.casino + "/" + file), ReadFileBytes(f.package + "/" + file));
}

// Installing again keeps what the sysop set up and renews the programs.
TEST(QuillbyInstall, InstallingThreeTimesKeepsOneEntryTheOptionsAndTheNames) {
  PackageFixture f;
  WriteFileBytes(f.host + "/3rdparty.dat", "other module\r\n`0Other");
  ASSERT_EQ(Quillby(f.package, "i1Ann\r3" + f.host + "\r4").exitCode, 0);
  WriteFileBytes(f.casino + "/ewcasino.cfg", std::string(36, '\x01'));  // the sysop's table
  for (int round = 2; round <= 3; ++round) {
    SCOPED_TRACE(round);
    const std::string renewed = "#!/bin/sh\n# vexmoor " + std::to_string(round) + "\n";
    WriteFileBytes(f.package + "/vexmoor", renewed);
    // The package's form names /nowhere; once the Wyrm Path points at the
    // installed casino, its config.dat fills the form.
    ProgramResult r = Quillby(f.package, f.InstallKeys(f.host));
    ASSERT_EQ(r.exitCode, 0) << r.err;
    EXPECT_NE(r.out.find("\x1b[6;19H" + f.host + "\r\n\x1b[4;1H" + Item("1", " Sysop Name    Ann")),
              std::string::npos)
        << r.out;
    EXPECT_NE(r.out.find("Creating " + f.casino +
                         "\r\nDirectory already exists.\r\nKeeping your game options "
                         "(ewcasino.cfg).\r\nMoving Files..............\r\n3rdParty.dat lists "
                         "the casino already.\r\nCreating Config.dat\r\n"),
              std::string::npos)
        << r.out;
    EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"),
              "other module\r\n`0Other\r\n" + Crlf({kEntryCall, kEntryName}));
    EXPECT_EQ(ReadFileBytes(f.casino + "/ewcasino.cfg"), std::string(36, '\x01'));
    EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino, "Ann"));
    EXPECT_EQ(ReadFileBytes(f.casino + "/vexmoor"), renewed);
  }
}

TEST(QuillbyInstall, OneTrailingSeparatorIsDroppedFromTheHostDirectory) {
  struct Case {
    std::string suffix;  // typed after the host directory
    std::string hostLine;
  };
  // Both kinds of slash count as a separator at the end, and the paths written to config.dat must
  // come out as if none had been typed.
  for (const Case& c : std::vector<Case>{{"", ""}, {"/", ""}, {"\\", ""}}) {
    // A new package and host for each case, so no case finds the directory an earlier one created.
    PackageFixture f;
    ASSERT_EQ(Quillby(f.package, f.InstallKeys(f.host + c.suffix)).exitCode, 0) << c.suffix;
    EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino)) << c.suffix;
    EXPECT_EQ(ReadFileBytes(f.host + "/ewcasino.bat").substr(0, 11), "@echo off\r\n");
  }
}

TEST(QuillbyInstall, HostListWithoutFinalLineEndGetsTheEntryOnLinesOfItsOwn) {
  struct Case {
    std::string before;
    std::string after;
  };
  const std::string entry = Crlf({kEntryCall, kEntryName});
  // A last line without an end gets CR LF. One that ends in a lone CR gets just the LF, so
  // "last\r" becomes "last\r\n" and not "last\r\r\n". An empty list gets no line end in front of
  // the entry, and an earlier line ended by LF alone is left as it is.
  for (const Case& c : std::vector<Case>{{"last", "last\r\n"},
                                         {"one\r\nlast", "one\r\nlast\r\n"},
                                         {"one\nlast\r", "one\nlast\r\n"},
                                         {"", ""}}) {
    PackageFixture f;
    WriteFileBytes(f.host + "/3rdparty.dat", c.before);
    ASSERT_EQ(Quillby(f.package, f.InstallKeys(f.host)).exitCode, 0);
    EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), c.after + entry) << c.before;
  }
}

// The fixture makes no host list, so the file must hold the entry and nothing else.
TEST(QuillbyInstall, MissingHostListIsCreated) {
  PackageFixture f;
  ASSERT_EQ(Quillby(f.package, f.InstallKeys(f.host)).exitCode, 0);
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), Crlf({kEntryCall, kEntryName}));
}

// A Wyrm Path that is not the host game's directory changes nothing.
TEST(QuillbyInstall, AHostDirectoryThatIsNotWyrmholdsIsRefused) {
  struct Case {
    const char* what;
    std::string dir;     // under the fixture's root
    std::string detail;  // DIR stands for the path
    bool fatal;
  };
  const std::vector<Case> cases = {
      {"missing", "nohost",
       "DIR: No such file or directory: check the path (it must name the Wyrmhold directory or "
       "a file in it)",
       true},
      {"a folder without player.dat", "empty",
       "DIR holds no player.dat: is it the Wyrmhold directory?", false},
  };
  for (const Case& c : cases) {
    PackageFixture f;
    const std::string dir = f.root / c.dir;
    if (c.dir == "empty") mkdir(dir.c_str(), 0755);
    ProgramResult r = Quillby(f.package, f.InstallKeys(dir));
    EXPECT_EQ(r.exitCode, 1) << c.what;
    std::string detail = c.detail;
    detail.replace(detail.find("DIR"), 3, dir);
    const std::string tail =
        "Your Command ;\r\n\r\n" + (c.fatal ? kFatal : "") + detail + "\r\n\x1b[0m";
    ASSERT_GE(r.out.size(), tail.size()) << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.what;
    EXPECT_EQ(r.err, "quillby: " + detail + "\n") << c.what;
    EXPECT_FALSE(PathExists(dir + "/ewcasino")) << c.what;
    EXPECT_FALSE(PathExists(dir + "/3rdparty.dat")) << c.what;
  }
}

TEST(QuillbyInstall, PackageIsFoundBesideTheProgramFromAnyWorkingDirectory) {
  PackageFixture f;
  std::string program = f.package + "/quillby";
  WriteFileBytes(program, ReadFileBytes(BinDir() + "/quillby"));
  chmod(program.c_str(), 0755);
  TempDir elsewhere;
  ProgramResult r = Quillby(elsewhere.path(), f.InstallKeys(f.host), program);
  ASSERT_EQ(r.exitCode, 0) << r.err;
  // The form shows the path from the package's config.dat, so that file was found beside the
  // program too.
  EXPECT_NE(r.out.find(" Wyrm Path     /nowhere"), std::string::npos);
  for (const char* file :
       {"vexmoor", "readme.txt", "embrcas.ans", "ewcasino.cfg", "pelvan", "quillby", "tarnlip"})
    EXPECT_EQ(ReadFileBytes(f.casino + "/" + file), ReadFileBytes(f.package + "/" + file)) << file;
  EXPECT_EQ(ReadFileBytes(f.host + "/zendel"), ReadFileBytes(f.package + "/zendel"));
}

// From the casino directory its own files are never copied onto themselves:
// what no other place holds is not found, and nothing changes.
TEST(QuillbyInstall, InstallingFromTheCasinoDirectoryCopiesNothingOntoItself) {
  PackageFixture f;
  ASSERT_EQ(Quillby(f.package, f.InstallKeys(f.host)).exitCode, 0);
  const std::string list = ReadFileBytes(f.host + "/3rdparty.dat");
  ProgramResult r = Quillby(f.casino, "i4");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_NE(r.out.find("Could not copy readme.txt to " + f.casino), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("Nothing was changed in " + f.host + "."), std::string::npos);
  EXPECT_NE(r.err.find("quillby: readme.txt not found in " + PackagePlaces(f.casino)),
            std::string::npos)
      << r.err;
  EXPECT_EQ(ReadFileBytes(f.casino + "/vexmoor"), ReadFileBytes(f.package + "/vexmoor"));
  EXPECT_EQ(ReadFileBytes(f.casino + "/readme.txt"), ReadFileBytes(f.package + "/readme.txt"));
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), list);
  EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino));
}

// The casino cannot run without every file: an installation that could not
// copy one says which and why, claims nothing and changes nothing.
TEST(QuillbyInstall, FailedCopiesAreReportedAndTheInstallationIsNotComplete) {
  struct Case {
    const char* what;
    void (*spoil)(const PackageFixture&);
    std::string failed;    // the copy that fails, as the screen names it
    std::string detail;    // on standard error
    size_t sizeLimit = 0;  // a disk that is full past this many bytes of a file
  };
  const std::vector<Case> cases = {
      {"a package file is missing everywhere",
       [](const PackageFixture& f) { unlink((f.package + "/readme.txt").c_str()); },
       "readme.txt to CASINO",
       "readme.txt not found in PLACES: run quillby where the installation package is"},
      {"the destination cannot take the file",
       [](const PackageFixture& f) { mkdir((f.host + "/zendel").c_str(), 0755); },
       "zendel.com to HOST",
       "could not copy PACKAGE/zendel to HOST: HOST/zendel is not a file: move it out of the "
       "way"},
      {"the disk is full",
       [](const PackageFixture& f) {
         WriteFileBytes(f.package + "/embrcas.ans", std::string(20000, 'x'));
       },
       "embrcas.ans to CASINO",
       "could not copy PACKAGE/embrcas.ans to CASINO: File too large: free space on the disk and "
       "try again",
       10000},
  };
  for (const Case& c : cases) {
    PackageFixture f;
    c.spoil(f);
    auto fill = [&f](std::string text) {
      for (const auto& [name, value] : {std::pair<std::string, std::string>{"CASINO", f.casino},
                                        {"HOST", f.host},
                                        {"PLACES", PackagePlaces(f.package)},
                                        {"PACKAGE", f.package}}) {
        for (size_t at; (at = text.find(name)) != std::string::npos;)
          text.replace(at, name.size(), value);
      }
      return text;
    };
    ProgramResult r = c.sizeLimit ? RunWithFileSizeLimit(c.sizeLimit, "quillby", {}, f.package,
                                                         f.InstallKeys(f.host))
                                  : Quillby(f.package, f.InstallKeys(f.host));
    EXPECT_EQ(r.exitCode, 1) << c.what;
    const std::string tail = "Moving Files................\r\nCould not copy " + fill(c.failed) +
                             "\r\n" + fill(c.detail) +
                             "\r\n\r\nInstallation NOT complete: 1 of 8 files were not "
                             "copied.\r\nNothing was changed in " +
                             f.host + ".\r\n\x1b[0m";
    ASSERT_GE(r.out.size(), tail.size()) << c.what;
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << c.what;
    EXPECT_EQ(r.err, "quillby: " + fill(c.detail) + "\n") << c.what;
    // No copy went into place and the host game is as it was.
    EXPECT_FALSE(PathExists(f.casino)) << c.what;
    EXPECT_FALSE(PathExists(f.host + "/3rdparty.dat")) << c.what;
    EXPECT_FALSE(PathExists(f.host + "/ewcasino.bat")) << c.what;
  }
}

// A door running from the casino directory keeps the program it started
// with; the file in its place is the new one, for the next visit.
TEST(QuillbyInstall, InstallingWhileADoorRunsLeavesTheRunningProgramAlone) {
  PackageFixture f;
  ASSERT_EQ(Quillby(f.package, f.InstallKeys(f.host)).exitCode, 0);
  const std::string running = ReadFileBytes("/bin/sleep");
  WriteFileBytes(f.casino + "/vexmoor", running);
  chmod((f.casino + "/vexmoor").c_str(), 0755);
  StartedProgram door = StartProgram(f.casino + "/vexmoor", {"30"}, f.casino);
  ASSERT_GT(door.pid, 0);
  const std::string exe = "/proc/" + std::to_string(door.pid) + "/exe";
  for (int i = 0; i < 500 && ReadFileBytes(exe) != running; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));  // until it has started
  ASSERT_EQ(ReadFileBytes(exe), running);

  ProgramResult r = Quillby(f.package, f.InstallKeys(f.host));
  EXPECT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_NE(r.out.find("Installation Complete!"), std::string::npos);
  EXPECT_EQ(kill(door.pid, 0), 0);
  EXPECT_EQ(ReadFileBytes(exe), running);
  EXPECT_EQ(ReadFileBytes(f.casino + "/vexmoor"), ReadFileBytes(f.package + "/vexmoor"));
  EXPECT_TRUE(IsExecutable(f.casino + "/vexmoor"));
  EXPECT_EQ(DirectoryEntries(f.casino),
            (std::set<std::string>{"config.dat", "embrcas.ans", "ewcasino.cfg", "pelvan", "quillby",
                                   "readme.txt", "tarnlip", "vexmoor"}));
  kill(door.pid, SIGKILL);
  waitpid(door.pid, nullptr, 0);
  for (int* fd : {&door.in, &door.out, &door.err}) CloseFd(*fd);
}

// Whatever the umask, nothing quillby makes is writable by others, and the
// batch file and the programs only by their owner; a stricter umask (a
// package's 027) is kept.
TEST(QuillbyInstall, FilesAndFoldersGetTheirModesUnderAnyUmask) {
  struct Case {
    mode_t umask;
    mode_t folder, program, text, list;
  };
  for (const Case& c :
       std::vector<Case>{{0, 0775, 0755, 0644, 0664}, {027, 0750, 0750, 0640, 0640}}) {
    SCOPED_TRACE(c.umask);
    PackageFixture f;
    const mode_t old = umask(c.umask);
    ProgramResult r = Quillby(f.package, f.InstallKeys(f.host));
    umask(old);
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const auto mode = [](const std::string& path) {
      struct stat st;
      return stat(path.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
    };
    EXPECT_EQ(mode(f.casino), c.folder);
    for (const char* program : {"vexmoor", "pelvan", "quillby", "tarnlip"})
      EXPECT_EQ(mode(f.casino + "/" + program), c.program) << program;
    EXPECT_EQ(mode(f.host + "/zendel"), c.program);
    for (const char* file : {"readme.txt", "embrcas.ans", "ewcasino.cfg", "config.dat"})
      EXPECT_EQ(mode(f.casino + "/" + file), c.text) << file;
    EXPECT_EQ(mode(f.host + "/ewcasino.bat"), c.text);
    EXPECT_EQ(mode(f.host + "/3rdparty.dat"), c.list);
  }
}

// The command language has no quoting: a Wyrm Path with a blank would split
// the batch file's and the programs' command lines.
TEST(QuillbyInstall, AWyrmPathWithBlanksIsRefused) {
  PackageFixture f;
  const std::string blanks = f.root / "my wyrm";
  // The directory really exists, so the blank in its name is the only reason left to refuse it.
  mkdir(blanks.c_str(), 0755);
  // After the message the heading and the form come back, not the main menu, so the path can be
  // typed again.
  const std::string refusal =
      "Your Command ;\r\n\r\nThe Wyrm Path may not contain blanks (the batch file cannot quote "
      "them).\r\nPress a key to go back to the form." +
      Header(" - Installation Utility V2.0") + "\x1b[4;1H";
  for (const std::string& typed : {blanks, blanks + "/"}) {
    // The keys after the path: 4 is refused, the blank answers "Press a key", 5 cancels the form
    // and q leaves the main menu.
    ProgramResult r = Quillby(f.package, "i3" + typed + "\r4 5q");
    EXPECT_EQ(r.exitCode, 0) << typed;
    EXPECT_NE(r.out.find(refusal), std::string::npos) << typed << r.out;
    EXPECT_FALSE(PathExists(blanks + "/ewcasino")) << typed;
    EXPECT_FALSE(PathExists(blanks + "/3rdparty.dat")) << typed;
  }
  // Mended in the form, the installation goes ahead.
  ProgramResult r = Quillby(f.package, "i3" + blanks + "\r4 3" + f.host + "\r4");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("Installation Complete!"), std::string::npos);
  // The path typed second is the one stored; nothing of the refused one remains.
  EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino));
}

// Only the Wyrm Path goes into command lines: the package may lie anywhere.
TEST(QuillbyInstall, APackageInAFolderWithBlanksInstalls) {
  PackageFixture f;
  const std::string moved = f.root / "my package";
  ASSERT_EQ(rename(f.package.c_str(), moved.c_str()), 0);
  ProgramResult r = Quillby(moved, f.InstallKeys(f.host));
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  EXPECT_EQ(ReadFileBytes(f.casino + "/tarnlip"), ReadFileBytes(moved + "/tarnlip"));
}

TEST(QuillbyInstall, FormEntries) {
  struct Case {
    const char* what;
    std::string keys;  // after I, before the host directory
    std::string sysop;
    std::string bbs;
    std::string screenText;  // expected somewhere in the output
  };
  // Blanks around a name are dropped but kept inside it. A comma makes the prompt ask again. After
  // a name, the 2 in the first case is taken as the next command, but the 1 in the last case only
  // redraws: had it opened the name again, the 3 and the path would have become the sysop's name.
  const std::vector<Case> cases = {
      {"the key after the name is the next command", "1  Ann Lee  \r2Dragon BBS\r", "Ann Lee",
       "Dragon BBS", ""},
      {"a comma is refused", "1Lee, Ann\rAnn\r", "Ann", "My BBS",
       "Lee, Ann\r\nRedo from start\r\n"},
      {"backspace removes a character", "1Annx\x7f\rX", "Ann", "My BBS", "x\b \b"},
      {"another key after the name only redraws", "1Bo\r1", "Bo", "My BBS", ""},
  };
  for (const Case& c : cases) {
    PackageFixture f;
    // The 3 added here is pressed right after the last key of the case, so it also checks that the
    // form is ready for a command by then.
    ProgramResult r = Quillby(f.package, "i" + c.keys + "3" + f.host + "\r4");
    ASSERT_EQ(r.exitCode, 0) << c.what;
    EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino, c.sysop, c.bbs))
        << c.what;
    // Cases without a screen text pass here, since an empty string is found at position 0.
    EXPECT_NE(r.out.find(c.screenText), std::string::npos) << c.what;
  }
}

TEST(QuillbyInstall, CancelWritesNothing) {
  PackageFixture f;
  ProgramResult r = Quillby(f.package, "i1Someone\r5q");
  EXPECT_EQ(r.exitCode, 0);
  // The key after the name is taken as the command: no redraw comes first.
  std::string tail = "\x1b[4;19HSomeone\r\n" + kMainMenu + kEnd;
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_FALSE(PathExists(f.casino));
  EXPECT_FALSE(PathExists(f.host + "/3rdparty.dat"));
  EXPECT_FALSE(PathExists(f.host + "/ewcasino.bat"));
  EXPECT_EQ(ReadFileBytes(f.package + "/config.dat"), ConfigDat("/nowhere", "/nowhere/ewcasino"));
}

TEST(Quillby, MissingConfigDatIsFatalAndSaysWhereItWasLookedFor) {
  // The utility's own folder holds no config.dat either.
  for (const char* keys : {"i", "I", "m", "M", "uu", "UU"}) {
    TempDir dir;
    ProgramResult r = Quillby(dir.path(), keys);
    EXPECT_EQ(r.exitCode, 1) << keys;
    const std::string where = IsKey(keys, 'i') ? PackagePlaces(dir.path()) : dir.path();
    const std::string detail =
        "config.dat not found in " + where +
        (IsKey(keys, 'i') ? ": run quillby where the installation package is"
                          : ": start quillby in the casino directory, or install the casino first");
    std::string tail = kFatal + detail + "\r\n\x1b[0m";
    ASSERT_GE(r.out.size(), tail.size());
    EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail) << keys;
    EXPECT_EQ(r.err, "quillby: " + detail + "\n") << keys;
  }
}

TEST(Quillby, ShortConfigDatIsFatal) {
  TempDir dir;
  WriteFileBytes(dir / "config.dat", Crlf({"Sysop", "BBS", "", "", "", "/host"}));
  ProgramResult r = Quillby(dir.path(), "m");
  EXPECT_EQ(r.exitCode, 1);
  EXPECT_EQ(r.out, kMainMenu + "\r\n" + kFatal +
                       "read config.dat: read past end of file (6 of 7 lines): mend the cause and "
                       "try again\r\n\x1b[0m");
}

// A host directory with a casino installed in it, and config.dat in the
// casino directory where the utility is started.
struct InstalledFixture {
  // First for the same reason as in PackageFixture: host and casino are built from it.
  TempDir root;
  std::string host = root / "wyrm";
  std::string casino = host + "/ewcasino";

  InstalledFixture() {
    // The host comes before the casino, because mkdir makes one level at a time. No 3rdparty.dat
    // is written here; tests that need one add it, and one test relies on its absence.
    mkdir(host.c_str(), 0755);
    mkdir(casino.c_str(), 0755);
    WriteFileBytes(casino + "/config.dat", ConfigDat(host, casino));
    WriteFileBytes(host + "/ewcasino.bat", "@echo off\r\n");
  }
};

const std::string kRemovalForm =
    "\x1b[4;1H" + Item("U", "n-Install") + Item("A", "bort") + "\r\nYour Command ;\r\n";
const std::string kRemovalScreen = Header(" - Un-Installing") + "\x1b[4;1H\x1b[0;32m" +
                                   Item("U", "n-Install") + Item("A", "bort") +
                                   "\r\nYour Command ;\r\n";
const std::string kRemoved =
    "\r\nRemoved the casino from 3rdparty.dat.\r\nPress a key to go back to the menu.";
const std::string kAreYouSure =
    "\r\nThis will remove the casino from your Wyrm Game.\r\nAre you sure Y/N ? ;";

TEST(QuillbyRemoval, DropsEveryCasinoLineWhereverItStands) {
  InstalledFixture f;
  const std::string list =
      Crlf({kEntryCall, kEntryName, "call other.bat info.*", "`0Other ", kEntryCall, kEntryName,
            "call ewcasino.bat info.* ", "`0Ember `4Wyvern `0Casino", "CALL EWCASINO.BAT INFO.*",
            "", kEntryName, "last", kEntryCall});
  WriteFileBytes(f.host + "/3rdparty.dat", list);
  ProgramResult r = Quillby(f.casino, "uxUy q");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out,
            kMainMenu + kRemovalScreen + kRemovalForm + kAreYouSure + kRemoved + kMainMenu + kEnd);
  const std::string kept =
      Crlf({"call other.bat info.*", "`0Other ", "call ewcasino.bat info.* ",
            "`0Ember `4Wyvern `0Casino", "CALL EWCASINO.BAT INFO.*", "", "last"});
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), kept);
  EXPECT_EQ(ReadFileBytes(f.host + "/uinstll.dat"), kept);
  EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino));
  EXPECT_EQ(ReadFileBytes(f.host + "/ewcasino.bat"), "@echo off\r\n");
}

TEST(QuillbyRemoval, ListWithoutCasinoLinesIsWrittenBackUnchanged) {
  InstalledFixture f;
  const std::string list = Crlf({"call other.bat info.*", "`0Other "});
  WriteFileBytes(f.host + "/3rdparty.dat", list);
  ProgramResult r = Quillby(f.casino, "uuy q");
  ASSERT_EQ(r.exitCode, 0);
  EXPECT_NE(r.out.find("3rdparty.dat does not list the casino: nothing was changed.\r\n"),
            std::string::npos);
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), list);
}

// The first two key strings abort at the form, the third answers N, and the fourth shows that
// Enter counts as no. The last q then quits from the main menu.
TEST(QuillbyRemoval, AbortAndNoLeaveTheListAlone) {
  for (const char* keys : {"uaq", "uAq", "uunq", "uu\rq"}) {
    InstalledFixture f;
    const std::string list = Crlf({kEntryCall, kEntryName});
    WriteFileBytes(f.host + "/3rdparty.dat", list);
    ProgramResult r = Quillby(f.casino, keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), list) << keys;
    // The working copy must not appear before the removal is confirmed.
    EXPECT_FALSE(PathExists(f.host + "/uinstll.dat")) << keys;
  }
}

TEST(QuillbyRemoval, MissingHostListIsFatal) {
  InstalledFixture f;
  ProgramResult r = Quillby(f.casino, "uuy");
  EXPECT_EQ(r.exitCode, 1);
  const std::string detail = "open " + f.host +
                             "/3rdparty.dat: No such file or directory: check the path (it must "
                             "name the Wyrmhold directory or a file in it)";
  EXPECT_EQ(r.out,
            kMainMenu + kRemovalScreen + kAreYouSure + "\r\n" + kFatal + detail + "\r\n\x1b[0m");
  EXPECT_EQ(r.err, "quillby: " + detail + "\n");
}

// Also with the utility started as installed, from the casino directory
// where its config.dat lies: after the removal only the host directory
// counts, for the installation and the editor alike.
TEST(QuillbyRemoval, AfterRemovalTheMenuWorksInTheHostDirectory) {
  for (bool installedCopy : {false, true}) {
    for (const char* next : {"i", "m"}) {
      SCOPED_TRACE(std::string(next) + (installedCopy ? " installed copy" : ""));
      InstalledFixture f;
      WriteFileBytes(f.host + "/3rdparty.dat", Crlf({kEntryCall, kEntryName}));
      std::string program = "quillby";
      if (installedCopy) {
        program = f.casino + "/quillby";
        WriteFileBytes(program, ReadFileBytes(BinDir() + "/quillby"));
        chmod(program.c_str(), 0755);
      }
      ProgramResult r = Quillby(f.casino, std::string("uuy ") + next, program);
      EXPECT_EQ(r.exitCode, 1);
      const std::string missing =
          std::string(next) == "i"
              ? "config.dat not found in the working directory (" + f.host +
                    "): run quillby where the installation package is"
              : "config.dat not found in " + f.host +
                    ": start quillby in the casino directory, or install the casino first";
      EXPECT_EQ(r.out, kMainMenu + kRemovalScreen + kAreYouSure + kRemoved + kMainMenu + "\r\n" +
                           kFatal + missing + "\r\n\x1b[0m");
      EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), "");
    }
  }
}

// A config.dat whose host directory cannot be worked in: nothing is removed.
TEST(QuillbyRemoval, AHostDirectoryThatIsNoneIsFatal) {
  InstalledFixture f;
  WriteFileBytes(f.host + "/3rdparty.dat", Crlf({kEntryCall, kEntryName}));
  WriteFileBytes(f.root / "file", "");
  for (const auto& [hostDir, reason] : std::vector<std::pair<std::string, std::string>>{
           {f.root / "gone", "No such file or directory"}, {f.root / "file", "Not a directory"}}) {
    WriteFileBytes(f.casino + "/config.dat", ConfigDat(hostDir, f.casino));
    ProgramResult r = Quillby(f.casino, "uuy");
    EXPECT_EQ(r.exitCode, 1);
    const std::string detail = hostDir + ": " + reason +
                               ": check the path (it must name the Wyrmhold directory or a file "
                               "in it)";
    EXPECT_EQ(r.out,
              kMainMenu + kRemovalScreen + kAreYouSure + "\r\n" + kFatal + detail + "\r\n\x1b[0m");
    EXPECT_EQ(r.err, "quillby: " + detail + "\n");
  }
  EXPECT_EQ(ReadFileBytes(f.host + "/3rdparty.dat"), Crlf({kEntryCall, kEntryName}));
}

TEST(QuillbyConfigEditor, SavesIntoTheInstalledCasinoDirectory) {
  struct Case {
    const char* what;
    std::string keys;
    std::string saved;  // config.dat in the casino directory afterwards; empty: untouched
  };
  InstalledFixture probe;  // for the paths only
  // The saved text is name, BBS and host with bars between, where a lone H means the fixture's
  // host directory. The second case keeps its final backslash: the editor stores the path as
  // typed, while installation drops one separator.
  const std::vector<Case> cases = {
      {"1, a name and 4 save at once", "1New Name\r4", "New Name|My BBS|H"},
      {"the host directory is stored as typed", "3D:\\GAMES\\WYRM\\\r4",
       "Sysop|My BBS|D:\\GAMES\\WYRM\\"},
      {"the BBS name", "2  Wyvern Keep \r4", "Sysop|Wyvern Keep|H"},
      {"cancel writes nothing", "1Other\r5", ""},
  };
  for (const Case& c : cases) {
    InstalledFixture f;
    // The editor reads the copy in the working directory, with lines 3-5 filled.
    TempDir work;
    WriteFileBytes(work / "config.dat",
                   Crlf({"Sysop", "My BBS", "three", "four", "five", f.host, f.casino}));
    ProgramResult r = Quillby(work.path(), "m" + c.keys + "q");
    ASSERT_EQ(r.exitCode, 0) << c.what;
    std::string saved = ReadFileBytes(f.casino + "/config.dat");
    // An empty text marks the cancel case: the casino's file must still be the one the fixture
    // wrote.
    if (c.saved.empty()) {
      EXPECT_EQ(saved, ConfigDat(f.host, f.casino)) << c.what;
      continue;
    }
    std::vector<std::string> parts;
    size_t start = 0;
    // Takes the pieces in front of each bar; the one after the last bar is added below. "New
    // Name|My BBS|H" gives three parts.
    for (size_t bar; (bar = c.saved.find('|', start)) != std::string::npos; start = bar + 1)
      parts.push_back(c.saved.substr(start, bar - start));
    parts.push_back(c.saved.substr(start));
    std::string host = parts[2] == "H" ? f.host : parts[2];
    EXPECT_EQ(saved, ConfigDat(host, f.casino, parts[0], parts[1])) << c.what;
    EXPECT_NE(r.out.find(Header(" - Modify Config files ")), std::string::npos);
    EXPECT_NE(r.out.find(Item("4", " Save and Exit")), std::string::npos);
  }
}

TEST(QuillbyConfigEditor, AWyrmPathWithBlanksIsNotSaved) {
  struct Case {
    std::string hostInFile;  // line 6 of the working directory's config.dat
    std::string keys;        // after M
  };
  // One fixture serves both cases, because neither may change its config.dat.
  InstalledFixture f;
  // The first path is typed with a blank. The second comes from the file with a tab in it and is
  // never edited, so the check is made on saving and not on typing, and a tab counts as a blank.
  for (const Case& c :
       std::vector<Case>{{f.host, "3/bbs/my wyrm\r4 5q"}, {"/bbs/tab\there", "4 5q"}}) {
    TempDir work;
    WriteFileBytes(work / "config.dat", ConfigDat(c.hostInFile, f.casino));
    ProgramResult r = Quillby(work.path(), "m" + c.keys);
    EXPECT_EQ(r.exitCode, 0) << c.keys;
    EXPECT_NE(r.out.find("\r\n\r\nThe Wyrm Path may not contain blanks (the batch file cannot "
                         "quote them).\r\nPress a key to go back to the form." +
                         Header(" - Modify Config files ") + "\x1b[4;1H"),
              std::string::npos)
        << c.keys;
    EXPECT_EQ(ReadFileBytes(f.casino + "/config.dat"), ConfigDat(f.host, f.casino)) << c.keys;
  }
}

TEST(QuillbyConfigEditor, MissingCasinoDirectoryIsFatalOnSaving) {
  TempDir work;
  WriteFileBytes(work / "config.dat", ConfigDat(work / "host", work / "host/ewcasino"));
  ProgramResult r = Quillby(work.path(), "m4");
  EXPECT_EQ(r.exitCode, 1);
  const std::string detail = "create " + work / "host/ewcasino/config.dat" +
                             ": No such file or directory: check the path (it must name the "
                             "Wyrmhold directory or a file in it)";
  std::string tail = "Your Command ;\r\n" + kFatal + detail + "\r\n\x1b[0m";
  EXPECT_EQ(r.out.substr(r.out.size() - tail.size()), tail);
  EXPECT_EQ(r.err, "quillby: " + detail + "\n");
}

// ---- game options -------------------------------------------------------

struct Options {
  // Not zero, so that saving the record without keeping its first word would be noticed. The order
  // of the members matters, because one test initialises them by position.
  int16_t spareWord = 1234;
  int16_t minWinningPair = 11;
  std::string pairRankName = "Jacks ";
  // These defaults lie inside the editor's ranges, so a redraw changes nothing in a record unless
  // a test has put a value outside them.
  int16_t payTwoPair = 2, payThreeOfKind = 3, payFourOfKind = 40, payFullHouse = 12,
          payStraight = 5, payFlush = 20, payStraightFlush = 150, payRoyalFlush = 500;
  int32_t baseBetLimit = 100;
  int16_t dailyMinutes = 20;
  int32_t baseWinLimit = 1000;
};

// The text written is as long as what it replaces, so the record keeps its length.
void Put(std::string& bytes, size_t at, int64_t value, size_t width) {
  bytes.replace(at, width, LittleEndian(value, width));
}

std::string Encode(const Options& o) {
  // The fields are packed: the first 4-byte number is at 26, which is not a multiple of 4. That is
  // why they are placed by offset and not by copying a struct. The name must be exactly six
  // characters, or the pays after it would move.
  std::string b(36, '\0');
  Put(b, 0, o.spareWord, 2);
  Put(b, 2, o.minWinningPair, 2);
  b.replace(4, 6, o.pairRankName);
  Put(b, 10, o.payTwoPair, 2);
  Put(b, 12, o.payThreeOfKind, 2);
  Put(b, 14, o.payFourOfKind, 2);
  Put(b, 16, o.payFullHouse, 2);
  Put(b, 18, o.payStraight, 2);
  Put(b, 20, o.payFlush, 2);
  Put(b, 22, o.payStraightFlush, 2);
  Put(b, 24, o.payRoyalFlush, 2);
  Put(b, 26, o.baseBetLimit, 4);
  Put(b, 30, o.dailyMinutes, 2);
  Put(b, 32, o.baseWinLimit, 4);
  return b;
}

// Numbers that are not negative have a blank where the minus sign would be: 5 gives " 5" and -3
// gives "-3".
std::string Signed(int64_t v) {
  return (v >= 0 ? " " : "") + std::to_string(v);
}

// The form's order is not the record's: straight, full house and flush come before four of a kind,
// and the winnings limit before the bet.
std::string OptionForm(const Options& o) {
  return Header(" - Game Options") + "\x1b[0;32m" +
         Item("1", " Smallest Winning Pair     2-13      " + Signed(o.minWinningPair)) +
         Item("2", " Pay for 2 pair            2-3       " + Signed(o.payTwoPair)) +
         Item("3", " Pay for 3 of kind         3-6       " + Signed(o.payThreeOfKind)) +
         Item("4", " Pay for Straight          4-9       " + Signed(o.payStraight)) +
         Item("5", " Pay for Fullhouse        10-25      " + Signed(o.payFullHouse)) +
         Item("6", " Pay for Flush            15-50      " + Signed(o.payFlush)) +
         Item("7", " Pay for Four of Kind     35-99      " + Signed(o.payFourOfKind)) +
         Item("8", " Pay for Straight Flush  100-250     " + Signed(o.payStraightFlush)) +
         Item("9", " Pay for Royal Flush     200-999     " + Signed(o.payRoyalFlush)) +
         Item("A", " Winnings Base Limit     0-100000    " + Signed(o.baseWinLimit)) +
         Item("B", " Poker Base Bet           0-1000     " + Signed(o.baseBetLimit)) +
         Item("C", " Daily Time Limit          0-30      " + Signed(o.dailyMinutes)) +
         Item("S", " Save and Exit") + Item("Q", " Quit no Save") + "\r\nYour Command ;";
}

TEST(QuillbyOptions, FormShowsTheRecordAndSIsFirstSavesItUncorrected) {
  TempDir dir;
  Options o;
  // Pair rank 20 is above the range 2-13 and flush pay -3 below 15-50. Both must be shown and
  // saved as they are, since only a redraw corrects.
  o.minWinningPair = 20;  // out of range: only a correction would change it
  o.payFlush = -3;
  WriteFileBytes(dir / "ewcasino.cfg", Encode(o));
  ProgramResult r = Quillby(dir.path(), "sSq");
  EXPECT_EQ(r.exitCode, 0);
  EXPECT_EQ(r.out, kMainMenu + OptionForm(o) + kMainMenu + kEnd);
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), Encode(o));
}

TEST(QuillbyOptions, QuitWritesNothing) {
  // The 20 typed for the royal flush is below its range of 200-999. In the last string x forces
  // another redraw before q, so even corrected values must not reach the file.
  for (const char* keys : {"sQq", "s920\rqq", "s920\rxqq"}) {
    TempDir dir;
    std::string record = Encode(Options{});
    // Four bytes follow the record, so a rewrite of the file that kept only the 36 would be
    // noticed as well.
    WriteFileBytes(dir / "ewcasino.cfg", record + "tail");
    ProgramResult r = Quillby(dir.path(), keys);
    EXPECT_EQ(r.exitCode, 0) << keys;
    EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), record + "tail") << keys;
  }
}

// Opening the form without a file is no error. S as the first key then writes the zeros as they
// are, though most ranges start higher.
TEST(QuillbyOptions, MissingFileIsCreatedAndShowsZeros) {
  TempDir dir;
  ProgramResult r = Quillby(dir.path(), "sSq");
  EXPECT_EQ(r.exitCode, 0);
  Options zero{0, 0, std::string(6, '\0'), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(r.out, kMainMenu + OptionForm(zero) + kMainMenu + kEnd);
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), std::string(36, '\0'));
}

TEST(QuillbyOptions, EntriesAndCorrections) {
  struct Case {
    std::string keys;  // after S, before the final S
    // Makes to the expected options the change that the keys should cause; an empty body means
    // that the entry is ignored.
    void (*expect)(Options&);
  };
  // For the royal flush 0, a negative number, nothing or letters keep the old pay, while 150 is
  // raised to 200; A, B and C take such entries as 0. Halves go to the even number: 4.5 gives 4
  // and 999.5 gives 1000. Large entries must not wrap: 4294967396 is 2^32 + 100 but gives the
  // limit 100000, and 65636 is 2^16 + 100 but gives 999. &HC is hexadecimal for 12.
  const std::vector<Case> cases = {
      {"120\r", [](Options& o) { o.minWinningPair = 13; }},
      {"11\r", [](Options& o) { o.minWinningPair = 2; }},
      {"90\r", [](Options&) {}},
      {"9-7\r", [](Options&) {}},
      {"9\r", [](Options&) {}},
      {"9abc\r", [](Options&) {}},
      {"9150\r", [](Options& o) { o.payRoyalFlush = 200; }},
      {"9 750 \r", [](Options& o) { o.payRoyalFlush = 750; }},
      {"965636\r", [](Options& o) { o.payRoyalFlush = 999; }},
      {"A\r", [](Options& o) { o.baseWinLimit = 0; }},
      {"a250000\r", [](Options& o) { o.baseWinLimit = 100000; }},
      {"A-5\r", [](Options& o) { o.baseWinLimit = 0; }},
      {"A4294967396\r", [](Options& o) { o.baseWinLimit = 100000; }},
      {"b999.5\r", [](Options& o) { o.baseBetLimit = 1000; }},
      {"B\r", [](Options& o) { o.baseBetLimit = 0; }},
      {"C45\r", [](Options& o) { o.dailyMinutes = 30; }},
      {"c\r", [](Options& o) { o.dailyMinutes = 0; }},
      {"C65566\r", [](Options& o) { o.dailyMinutes = 30; }},
      {"22.5\r", [](Options& o) { o.payTwoPair = 2; }},
      {"23.5\r", [](Options& o) { o.payTwoPair = 3; }},
      {"34.5\r", [](Options& o) { o.payThreeOfKind = 4; }},
      {"44\r", [](Options& o) { o.payStraight = 4; }},
      {"42\r", [](Options& o) { o.payStraight = 4; }},
      {"412\r", [](Options& o) { o.payStraight = 9; }},
      {"51\r", [](Options& o) { o.payFullHouse = 10; }},
      {"699\r", [](Options& o) { o.payFlush = 50; }},
      {"71\r", [](Options& o) { o.payFourOfKind = 35; }},
      {"8300\r", [](Options& o) { o.payStraightFlush = 250; }},
      {"15,6\r7\r", [](Options& o) { o.minWinningPair = 7; }},
      {"1&HC\r", [](Options& o) { o.minWinningPair = 12; }},
  };
  for (const Case& c : cases) {
    TempDir dir;
    Options start;
    start.payFlush = 60;  // out of range from the start: every redraw corrects it
    WriteFileBytes(dir / "ewcasino.cfg", Encode(start));
    ProgramResult r = Quillby(dir.path(), "s" + c.keys + "Sq");
    ASSERT_EQ(r.exitCode, 0) << c.keys;
    // The flush pay is set to its corrected 50 before the case makes its change, since the redraw
    // after any entry brings 60 down to the top of its range.
    Options want = start;
    want.payFlush = 50;
    c.expect(want);
    EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), Encode(want)) << c.keys;
    // The form followed directly by the main menu's heading is the last one drawn, so the screen
    // must already show the corrected values when S is pressed.
    std::string shown = OptionForm(want) + Header(" - Sysop Utility V2.0   Main Menu");
    EXPECT_NE(r.out.find(shown), std::string::npos) << c.keys;
  }
}

TEST(QuillbyOptions, EntryIsReadAtItsRowWithAPrompt) {
  TempDir dir;
  WriteFileBytes(dir / "ewcasino.cfg", Encode(Options{}));
  ProgramResult r = Quillby(dir.path(), "sb 50\rQq");
  EXPECT_EQ(r.exitCode, 0);
  Options shown;
  shown.baseBetLimit = 50;
  // B is the eleventh row of a form that starts on row 4, hence row 14. The prompt "? " begins in
  // column 40, so the typing starts in column 42, where 13 blanks have cleared the old value. The
  // blank before 50 is echoed but not part of the number.
  EXPECT_EQ(r.out, kMainMenu + OptionForm(Options{}) + "\x1b[14;42H" + std::string(13, ' ') +
                       "\r\n\x1b[14;40H? " + " 50" + "\r\n" + OptionForm(shown) + kMainMenu + kEnd);
}

TEST(QuillbyPackage, ShippedOptionsLieBelowTheEditorsRangesUntilItCorrectsThem) {
  std::string cfg = ReadFileBytes(EWC_PACKAGE_SOURCE_DIR "/ewcasino.cfg");
  ASSERT_EQ(cfg.size(), 36u);
  // The pair name stays at the default "Jacks ", which the shipped file must hold too.
  Options shipped;  // 9/6 jacks or better
  shipped.spareWord = 0;
  shipped.minWinningPair = 11;
  shipped.payTwoPair = 2;
  shipped.payThreeOfKind = 3;
  shipped.payFourOfKind = 25;
  shipped.payFullHouse = 9;
  shipped.payStraight = 4;
  shipped.payFlush = 6;
  shipped.payStraightFlush = 50;
  shipped.payRoyalFlush = 800;
  shipped.baseBetLimit = 10;
  shipped.dailyMinutes = 20;
  shipped.baseWinLimit = 1000;
  EXPECT_EQ(cfg, Encode(shipped));
  // S as the first key saves the record as it was read.
  TempDir dir;
  WriteFileBytes(dir / "ewcasino.cfg", cfg);
  ASSERT_EQ(Quillby(dir.path(), "sSq").exitCode, 0);
  // The file is unchanged after this run, so the next one starts from the shipped values again.
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), cfg);
  // Any redraw first raises the four pays below the ranges to their floors.
  ASSERT_EQ(Quillby(dir.path(), "sxSq").exitCode, 0);
  Options corrected = shipped;
  // Only these four change: 25, 9, 6 and 50 are below their ranges, while 2, 3, 4 and 800 for the
  // other hands are inside.
  corrected.payFourOfKind = 35;
  corrected.payFullHouse = 10;
  corrected.payFlush = 15;
  corrected.payStraightFlush = 100;
  EXPECT_EQ(ReadFileBytes(dir / "ewcasino.cfg"), Encode(corrected));

  EXPECT_EQ(ReadFileBytes(EWC_PACKAGE_SOURCE_DIR "/config.dat"),
            ConfigDat("/bbs/wyrm", "/bbs/wyrm/ewcasino"));
}

TEST(QuillbyPackage, PackageDirectoryHoldsTheProgramsAndDataFiles) {
  // The package the build puts together, compared with the source folder it is made from: programs
  // must be executable and data files equal byte for byte.
  std::string package = EWC_PACKAGE_DIR;
  for (const char* program : {"vexmoor", "tarnlip", "pelvan", "quillby", "zendel"})
    EXPECT_TRUE(IsExecutable(package + "/" + program)) << program;
  for (const char* file : {"embrcas.ans", "readme.txt", "ewcasino.cfg", "config.dat"})
    EXPECT_EQ(ReadFileBytes(package + "/" + file),
              ReadFileBytes(std::string(EWC_PACKAGE_SOURCE_DIR) + "/" + file))
        << file;
}

// ---- the local screen ---------------------------------------------------

// A tmux server of this test's own, on its own socket.
class Tmux {
 public:
  // Starts nothing yet; the server comes up with the first new-session command.
  explicit Tmux(const std::string& socket) : socket_(socket) {}
  // Runs also when an assertion ends the test early, so the server and the shell sleeping in it do
  // not stay behind.
  ~Tmux() { Run({"kill-server"}); }
  ProgramResult Run(std::vector<std::string> args) {
    // The socket option must come before the tmux command, so it goes in front of the caller's
    // words.
    args.insert(args.begin(), {"-L", socket_});
    // A full path, because RunProgram looks up a bare name among the built programs.
    return RunProgram("/usr/bin/tmux", args, "/", "", 5000);
  }
  // Prints the text of the pane; "q" is the session name that both tests give to new-session.
  std::string Screen() { return Run({"capture-pane", "-p", "-t", "q"}).out; }
  // Waits until the screen shows `text`; the screen as last seen.
  std::string WaitFor(const std::string& text) {
    std::string screen;
    // At most 100 looks with 50 ms between them, about 5 seconds. Running out is not reported, so
    // the caller has to check the text it gets back.
    for (int i = 0; i < 100; ++i) {
      screen = Screen();
      if (screen.find(text) != std::string::npos) break;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return screen;
  }

 private:
  std::string socket_;
};

TEST(QuillbyScreen, MainMenuOnARealTerminal) {
  TempDir dir;
  Tmux tmux("quillby-test-" + std::to_string(getpid()));
  std::string script = "stty -a > before.txt; " + BinDir() +
                       "/quillby; echo \"exit=$?\"; stty -a > after.txt; sleep 30";
  ProgramResult started = tmux.Run({"new-session", "-d", "-s", "q", "-x", "80", "-y", "25", "-c",
                                    dir.path(), "sh", "-c", script});
  ASSERT_EQ(started.exitCode, 0) << started.err;
  std::string screen = tmux.WaitFor("Your Command ;");
  std::string menu = "Ember Wyvern Casino - Sysop Utility V2.0   Main Menu\n" + kRule +
                     "\n\n(I)nstall EW Casino\n(U)n-Install Casino\n(M)odify Config file\n"
                     "(S)elect Game Options\n(Q)uit to Dos\n\nYour Command ;\n";
  EXPECT_EQ(screen.substr(0, menu.size()), menu);
  // Keys are not echoed; an arrow key is no menu key.
  tmux.Run({"send-keys", "-t", "q", "x", "Up"});
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  screen = tmux.Screen();
  EXPECT_EQ(screen.substr(0, menu.size()), menu);
  tmux.Run({"send-keys", "-t", "q", "q"});
  screen = tmux.WaitFor("exit=0");
  EXPECT_NE(screen.find("Your Command ;\nexit=0"), std::string::npos) << screen;
  for (int i = 0; i < 100 && ReadFileBytes(dir / "after.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadFileBytes(dir / "after.txt"), ReadFileBytes(dir / "before.txt"));
}

TEST(QuillbyScreen, InterruptRestoresTheTerminal) {
  TempDir dir;
  Tmux tmux("quillby-test-int-" + std::to_string(getpid()));
  // The shell outlives the interrupt to report how the utility ended.
  std::string script = "trap true INT; stty -a > before.txt; " + BinDir() +
                       "/quillby; echo \"exit=$?\"; stty -a > after.txt; sleep 30";
  ASSERT_EQ(tmux.Run({"new-session", "-d", "-s", "q", "-x", "80", "-y", "25", "-c", dir.path(),
                      "sh", "-c", script})
                .exitCode,
            0);
  tmux.WaitFor("Your Command ;");
  tmux.Run({"send-keys", "-t", "q", "s", "C-c"});
  std::string screen = tmux.WaitFor("exit=130");
  EXPECT_NE(screen.find("exit=130"), std::string::npos) << screen;
  for (int i = 0; i < 100 && ReadFileBytes(dir / "after.txt").empty(); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(ReadFileBytes(dir / "after.txt"), ReadFileBytes(dir / "before.txt"));
}

}  // namespace
