// Text and record files on real files: only regular files are read, lines
// are read no further and no longer than needed, a replaced file is never
// written through a symbolic link, and a record or a line append cut short by
// a full disk leaves the file as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "platform/file_error.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "tests/support/run_program.h"

namespace {

// The message of the FileError `read` throws; "" when it throws none.
std::string ErrorOf(const std::function<void()>& read) {
  try {
    read();
  } catch (const FileError& e) {
    return e.what();
  }
  return "";
}

TEST(TextFileReading, OnlyRegularFilesAreReadAndNothingWaitsOnAFifo) {
  TempDir dir;
  ASSERT_EQ(mkfifo((dir / "fifo").c_str(), 0644), 0);
  std::filesystem::create_directory(dir / "folder");
  std::filesystem::create_symlink("/dev/zero", dir / "device");
  const auto start = std::chrono::steady_clock::now();
  for (const char* name : {"fifo", "folder", "device"}) {
    const std::string path = dir / name;
    for (const auto& read : std::vector<std::function<void()>>{
             [&] { ReadTextLines(path); },
             [&] { ReadTextLines(path, 1); },
             [&] { ReadFirstTextLines(path, 1); },
             [&] { ReadWholeFile(path); },
             [&] { ReadLeadingBytes(path, 127); },
         }) {
      EXPECT_EQ(ErrorOf(read), "open " + path + ": not a regular file") << name;
    }
  }
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
}

TEST(TextFileReading, LinesUpToTheLimitAreReadLongerOnesRefusedByNumber) {
  TempDir dir;
  const std::string longest(kLongestTextLine, 'x');
  const std::string path = dir / "lines.txt";
  const struct {
    const char* name;
    std::string bytes;
    std::string error;  // "" when the lines read
  } cases[] = {
      {"the longest line, CR LF", "a\r\n" + longest + "\r\nb\r\n", ""},
      {"the longest line, LF", "a\n" + longest + "\nb\n", ""},
      {"the longest line, last and unended", "a\r\nb\r\n" + longest, ""},
      {"one byte more, CR LF", "a\r\n" + longest + "y\r\nb\r\n",
       "line 2 is longer than 4096 bytes"},
      {"one byte more, unended", "a\r\nb\r\n" + longest + "y", "line 3 is longer than 4096 bytes"},
      {"a megabyte without a line end", std::string(1 << 20, '\0'),
       "line 1 is longer than 4096 bytes"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, c.bytes);
    const std::string error = ErrorOf([&] { ReadTextLines(path); });
    if (c.error.empty()) {
      EXPECT_EQ(error, "");
      EXPECT_EQ(ReadTextLines(path), SplitLines(c.bytes));
    } else {
      EXPECT_EQ(error, "read " + path + ": " + c.error);
    }
  }
}

TEST(TextFileReading, ReadsNoFurtherThanTheLinesAskedFor) {
  TempDir dir;
  const std::string path = dir / "drop.txt";
  // What follows the first two lines would be refused if it were read.
  WriteFileBytes(path, "4\r\nBob\r\n" + std::string(kLongestTextLine * 2, 'z') + "\r\nx\r\n");
  EXPECT_EQ(ReadFirstTextLines(path, 2), (std::vector<std::string>{"4", "Bob"}));
  EXPECT_EQ(ReadTextLines(path, 2), (std::vector<std::string>{"4", "Bob"}));
  EXPECT_EQ(ReadFirstTextLines(path, 0), std::vector<std::string>{});

  WriteFileBytes(path, "4\r\nBob\r\n");
  EXPECT_EQ(ReadFirstTextLines(path, 14), (std::vector<std::string>{"4", "Bob"}));
  EXPECT_EQ(ErrorOf([&] { ReadTextLines(path, 3); }),
            "read " + path + ": read past end of file (2 of 3 lines)");
}

// What a log gained since a size was taken: only the bytes after it, as lines.
TEST(TextFileReading, TheLinesAddedSinceASize) {
  TempDir dir;
  const std::string log = dir / "LOGNOW.TXT";
  EXPECT_EQ(FileSizeOf(dir / "lognow.txt"), 0u);
  EXPECT_EQ(ReadTextLinesFrom(dir / "lognow.txt", 0), std::vector<std::string>{});
  WriteFileBytes(log, "old news\r\nno line end");
  const uint64_t before = FileSizeOf(dir / "lognow.txt");
  EXPECT_EQ(before, 21u);
  EXPECT_EQ(ReadTextLinesFrom(log, before), std::vector<std::string>{});
  WriteFileBytes(log, "old news\r\nno line end, now\r\nnew\r\n");
  EXPECT_EQ(ReadTextLinesFrom(log, before), (std::vector<std::string>{", now", "new"}));
  WriteFileBytes(log, "replaced\r\n");  // a shorter file holds nothing new
  EXPECT_EQ(ReadTextLinesFrom(log, before), std::vector<std::string>{});
  WriteFileBytes(log, std::string(30, 'x') + "\r\n" + std::string(kLongestTextLine + 1, 'y'));
  EXPECT_NE(ErrorOf([&] { ReadTextLinesFrom(log, before); }).find("is longer than 4096 bytes"),
            std::string::npos);
}

// What a settlement looks for again after a fault: a log cut shorter since
// its size was noted is read whole, so nothing written since is missed.
TEST(TextFileReading, TheLinesWrittenSinceASizeOrAllOfACutFile) {
  TempDir dir;
  const std::string log = dir / "ewcasino.log";
  EXPECT_EQ(ReadLinesWrittenSince(log, 5), std::vector<std::string>{});  // none yet
  WriteFileBytes(log, "one\r\ntwo\r\n");
  const struct {
    int64_t offset;
    std::vector<std::string> lines;
  } cases[] = {
      {0, {"one", "two"}}, {5, {"two"}}, {10, {}}, {11, {"one", "two"}}, {-1, {"one", "two"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ReadLinesWrittenSince(log, c.offset), c.lines) << c.offset;
}

TEST(TextFileWriting, NeverWritesThroughALinkAndNeverWaitsOnAFifo) {
  TempDir dir;
  WriteFileBytes(dir / "victim", "precious\r\n");
  std::filesystem::create_symlink(dir / "victim", dir / "temp.1");
  EXPECT_EQ(ErrorOf([&] {
              WriteTextLines(dir / "temp.1", {"4", "Bob"});
            }),
            "create " + (dir / "temp.1") + ": a symbolic link is in its place; not followed");
  EXPECT_EQ(ReadFileBytes(dir / "victim"), "precious\r\n");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "temp.1"));

  ASSERT_EQ(mkfifo((dir / "wyrmtmp.1").c_str(), 0644), 0);
  EXPECT_NE(ErrorOf([&] { WriteTextLines(dir / "wyrmtmp.1", {"x"}); }), "");
  EXPECT_NE(ErrorOf([&] { AppendTextLines(dir / "wyrmtmp.1", {"x"}); }), "");

  // A file in its place is replaced as before.
  WriteFileBytes(dir / "temp.2", std::string(100, 'o'));
  WriteTextLines(dir / "temp.2", {"4", "Bob"});
  EXPECT_EQ(ReadFileBytes(dir / "temp.2"), "4\r\nBob\r\n");
}

TEST(LineSafeText, ReplacesEveryControlByteAndNothingElse) {
  const struct {
    std::string text;
    std::string safe;
  } cases[] = {
      {"`@Morgana the Grey", "`@Morgana the Grey"},
      {"Bob\r\n999999", "Bob??999999"},
      {std::string("a\0b\tc\x1b[2J\x7f", 10), "a?b?c?[2J?"},
      {"\x80\xb3\xdb\xff", "\x80\xb3\xdb\xff"},  // code page 437 letters and lines
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(LineSafeText(c.text), c.safe) << c.text;
}

TEST(TrimmedText, DropsTheBlanksAtEitherEndOnly) {
  const struct {
    std::string text;
    std::string blanks;
    std::string trimmed;
  } cases[] = {
      {"  Sir Roderick \t", " \t", "Sir Roderick"},
      {"\tTobble ", " ", "\tTobble"},  // only the blanks asked for
      {"   ", " ", ""},
      {"", " \t", ""},
      {"x", " ", "x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TrimmedText(c.text, c.blanks), c.trimmed) << c.text;
    EXPECT_EQ(TrimmedView(c.text, c.blanks), c.trimmed) << c.text;
  }
}

// Runs `write` in a child process whose files may not grow past
// `limitBytes`, as on a disk that fills there. The result is the error the
// write reported ("" for none).
std::string WriteOnFullDisk(size_t limitBytes, const std::function<void()>& write) {
  int pipeFds[2];
  if (pipe(pipeFds) != 0) return "pipe failed";
  pid_t child = fork();
  if (child == 0) {
    close(pipeFds[0]);
    const rlimit limit{limitBytes, limitBytes};
    signal(SIGXFSZ, SIG_IGN);
    setrlimit(RLIMIT_FSIZE, &limit);
    std::string error = ErrorOf(write);
    if (::write(pipeFds[1], error.data(), error.size()) < 0) _exit(2);
    _exit(0);
  }
  close(pipeFds[1]);
  std::string error;
  char buffer[512];
  for (ssize_t n; (n = read(pipeFds[0], buffer, sizeof buffer)) > 0;) error.append(buffer, n);
  close(pipeFds[0]);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return error;
}

// Records of 61 bytes, each byte telling its record and place apart.
std::string Records(int count) {
  std::string bytes;
  for (int i = 0; i < count * 61; ++i) bytes += static_cast<char>('A' + i / 61 + (i % 61) % 7);
  return bytes;
}

TEST(RecordFileOnAFullDisk, AWriteCutShortLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir / "CASINO.PLY";
  const Bytes record(61, 0x5a);
  const struct {
    const char* name;
    std::string before;
    int64_t index;
    size_t limit;  // the disk is full past this size
  } cases[] = {
      {"a new record at the end", Records(4), 4, 4 * 61 + 26},
      {"a new record past a gap", Records(1), 5, 5 * 61 + 10},
      {"a record over a half-written end", Records(4) + std::string(36, '#'), 4, 4 * 61 + 46},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFileBytes(path, c.before);
    const std::string error = WriteOnFullDisk(c.limit, [&] {
      RecordFile file(path, 61);
      file.Write(c.index, record);
    });
    EXPECT_EQ(error, "write " + path + ": File too large");
    EXPECT_EQ(ReadFileBytes(path), c.before);
  }

  // With room enough the record lands as always.
  WriteFileBytes(path, Records(4));
  EXPECT_EQ(WriteOnFullDisk(5 * 61, [&] { RecordFile(path, 61).Write(4, record); }), "");
  EXPECT_EQ(ReadFileBytes(path), Records(4) + std::string(61, 0x5a));
}

TEST(TextFileOnAFullDisk, AnAppendCutShortLeavesTheFileAsItWas) {
  TempDir dir;
  const std::string path = dir / "lognow.txt";
  const std::string before = "old news\r\n`2more news\r\n";
  const std::vector<std::string> news = {"  `9Casino News; `0Bob`2 won `0500 `2at the casino!",
                                         "`.  `2-`0=`2-"};
  for (size_t room : {size_t{1}, size_t{20}, size_t{60}}) {
    SCOPED_TRACE(room);
    WriteFileBytes(path, before);
    const std::string error =
        WriteOnFullDisk(before.size() + room, [&] { AppendTextLines(path, news); });
    EXPECT_EQ(error, "write " + path + ": File too large");
    EXPECT_EQ(ReadFileBytes(path), before);
  }
  // A disk with no room at all fails before a byte lands.
  EXPECT_EQ(WriteOnFullDisk(before.size(), [&] { AppendTextLines(path, news); }),
            "write " + path + ": File too large");
  EXPECT_EQ(ReadFileBytes(path), before);

  EXPECT_EQ(WriteOnFullDisk(1000, [&] { AppendTextLines(path, news); }), "");
  EXPECT_EQ(ReadFileBytes(path), before + Crlf(news));
}

// A file is rewritten over its old contents: a rewrite cut short leaves what
// landed of the new lines, never the old lines' tail after them.
TEST(TextFileOnAFullDisk, ARewriteCutShortLeavesNoOldTail) {
  TempDir dir;
  const std::string path = dir / "temp.1";
  const std::vector<std::string> formB = {" 2", "`@Morgana`2 the", " 25000", " 120000", " 12",
                                          "-4"};
  const std::string written = Crlf(formB);
  const struct {
    std::string before;
    size_t limit;
  } cases[] = {
      {std::string(written.size() + 20, 'o'), 10},  // a longer old file
      {std::string(written.size() - 5, 'o'), 12},   // a shorter one
      {"", 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.before.size());
    WriteFileBytes(path, c.before);
    EXPECT_EQ(WriteOnFullDisk(c.limit, [&] { WriteTextLines(path, formB); }),
              "write " + path + ": File too large");
    EXPECT_EQ(ReadFileBytes(path), written.substr(0, c.limit));
  }
  EXPECT_EQ(WriteOnFullDisk(1000, [&] { WriteTextLines(path, formB); }), "");
  EXPECT_EQ(ReadFileBytes(path), written);
}

TEST(RecordFile, ReadOnlyOpensWithoutWriteAccessAndCreatesAMissingFile) {
  TempDir dir;
  const std::string path = dir / "EWCASINO.CFG";
  {
    RecordFile created(path, 36, RecordFile::Open::ReadOnly);
    EXPECT_EQ(created.Read(0), Bytes(36, 0));
  }
  EXPECT_TRUE(PathExists(path));
  WriteFileBytes(path, std::string(36, '\x07'));
  RecordFile file(path, 36, RecordFile::Open::ReadOnly);
  EXPECT_EQ(file.Read(0), Bytes(36, 7));
  EXPECT_EQ(ErrorOf([&] { file.Write(0, Bytes(36, 0)); }),
            "write " + path + ": Bad file descriptor");
  EXPECT_EQ(ReadFileBytes(path), std::string(36, '\x07'));
}

// Many records in one read: whole ones only, fewer at the end, none past it
// (a record cut short by a crash is no record).
TEST(RecordFile, ReadsManyWholeRecordsAtOnce) {
  TempDir dir;
  const std::string path = dir / "player.dat";
  WriteFileBytes(path, "aaaabbbbccccdd");
  RecordFile file(path, 4, RecordFile::Open::ReadOnly);
  const struct {
    int64_t first, count;
    std::string read;
  } cases[] = {
      {0, 2, "aaaabbbb"}, {1, 5, "bbbbcccc"}, {3, 1, ""}, {9, 2, ""}, {0, 0, ""},
  };
  std::string bytes = "left over";
  for (const auto& c : cases) {
    file.ReadRecords(c.first, c.count, bytes);
    EXPECT_EQ(bytes, c.read) << c.first << " " << c.count;
  }
  EXPECT_THROW(file.ReadRecords(-1, 1, bytes), FileError);
}

}  // namespace
