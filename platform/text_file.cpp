#include "platform/text_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "platform/file_descriptor.h"
#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/write_all.h"

namespace {

// Opens `path` and makes sure it is a regular file. O_NONBLOCK keeps the
// open of a FIFO from waiting for its other end; on a regular file it
// changes nothing.
int OpenRegular(const std::string& path, int flags, const char* operation,
                mode_t mode = kDataFileMode) {
  int fd = open(ResolvePath(path).c_str(), flags | O_NONBLOCK | O_CLOEXEC, mode);
  if (fd < 0) {
    int err = errno;
    if (err == ELOOP && (flags & O_NOFOLLOW))
      throw FileError(operation, path, 0, "a symbolic link is in its place; not followed");
    throw FileError(operation, path, err);
  }
  struct stat st;
  if (fstat(fd, &st) != 0) {
    int err = errno;
    close(fd);
    throw FileError("stat", path, err);
  }
  if (!S_ISREG(st.st_mode)) {
    close(fd);
    throw FileError(operation, path, 0, "not a regular file");
  }
  return fd;
}

// One read; 0 at the end of the file.
size_t ReadSome(int fd, const std::string& path, char* buffer, size_t size) {
  for (;;) {
    ssize_t n = read(fd, buffer, size);
    if (n >= 0) return static_cast<size_t>(n);
    if (errno != EINTR) throw FileError("read", path, errno);
  }
}

[[noreturn]] void LineTooLong(const std::string& path, size_t number) {
  throw FileError(
      "read", path, 0,
      "line " + IntText(number) + " is longer than " + IntText(kLongestTextLine) + " bytes");
}

// Lines from byte `offset` of the file until `most` are in or the file ends.
std::vector<std::string> ReadLines(const std::string& path, size_t most, off_t offset = 0) {
  FileDescriptor file(OpenRegular(path, O_RDONLY, "open"));
  if (offset > 0 && lseek(file.get(), offset, SEEK_SET) < 0) throw FileError("seek", path, errno);
  std::vector<std::string> lines;
  std::string line;
  char buffer[65536];
  while (lines.size() < most) {
    size_t n = ReadSome(file.get(), path, buffer, sizeof buffer);
    if (n == 0) {
      if (line.size() > kLongestTextLine) LineTooLong(path, lines.size() + 1);
      if (!line.empty()) lines.push_back(line);
      break;
    }
    size_t at = 0;
    while (at < n && lines.size() < most) {
      const char* end = static_cast<const char*>(std::memchr(buffer + at, '\n', n - at));
      size_t piece = end != nullptr ? static_cast<size_t>(end - (buffer + at)) : n - at;
      line.append(buffer + at, piece);
      // One byte more than the limit may still be the CR of a CR LF.
      if (line.size() > kLongestTextLine + 1) LineTooLong(path, lines.size() + 1);
      at += piece;
      if (end == nullptr) break;
      ++at;
      if (!line.empty() && line.back() == '\r') line.pop_back();
      if (line.size() > kLongestTextLine) LineTooLong(path, lines.size() + 1);
      lines.push_back(std::move(line));
      line.clear();
    }
  }
  return lines;
}

// Appends `data` to the end of the file. When a write is cut short, the
// part that landed is cut off again as long as it is still the end of the
// file (another program may have appended after it meanwhile).
void AppendWhole(int fd, const std::string& path, const std::string& data) {
  size_t done = 0;
  off_t start = 0;
  off_t end = 0;
  bool together = true;  // what landed is one piece
  int err = 0;
  while (done < data.size()) {
    ssize_t n = write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    // With O_APPEND the offset now stands right after the bytes just written.
    off_t after = lseek(fd, 0, SEEK_CUR);
    if (done == 0) {
      start = after - n;
    } else if (after - n != end) {
      together = false;
    }
    end = after;
    done += static_cast<size_t>(n);
  }
  if (err == 0) return;
  if (done == 0) throw FileError("write", path, err);
  struct stat st;
  if (together && fstat(fd, &st) == 0 && st.st_size == end && ftruncate(fd, start) == 0)
    throw FileError("write", path, err);
  throw FileError("write", path, 0,
                  std::string(std::strerror(err)) + "; the last line is left unfinished");
}

}  // namespace

std::vector<std::string> SplitLines(const std::string& contents) {
  std::vector<std::string> lines;
  size_t start = 0;
  while (start < contents.size()) {
    size_t end = contents.find('\n', start);
    if (end == std::string::npos) {
      lines.push_back(contents.substr(start));
      break;
    }
    size_t stop = (end > start && contents[end - 1] == '\r') ? end - 1 : end;
    lines.push_back(contents.substr(start, stop - start));
    start = end + 1;
  }
  return lines;
}

std::string ReadWholeFile(const std::string& path) {
  FileDescriptor file(OpenRegular(path, O_RDONLY, "open"));
  std::string contents;
  char buffer[65536];
  while (size_t n = ReadSome(file.get(), path, buffer, sizeof buffer)) contents.append(buffer, n);
  return contents;
}

std::string ReadLeadingBytes(const std::string& path, size_t size) {
  FileDescriptor file(OpenRegular(path, O_RDONLY, "open"));
  std::string bytes(size, '\0');
  size_t done = 0;
  while (done < size) {
    size_t n = ReadSome(file.get(), path, bytes.data() + done, size - done);
    if (n == 0) break;
    done += n;
  }
  if (done < size)
    throw FileError("read", path, 0,
                    "read past end of file (" + IntText(done) + " of " + IntText(size) + " bytes)");
  return bytes;
}

uint64_t FileSizeOf(const std::string& path) {
  struct stat st;
  if (stat(ResolvePath(path).c_str(), &st) != 0) {
    if (errno == ENOENT) return 0;
    throw FileError("stat", path, errno);
  }
  return static_cast<uint64_t>(st.st_size);
}

std::vector<std::string> ReadTextLinesFrom(const std::string& path, uint64_t offset) {
  if (FileSizeOf(path) <= offset) return {};
  return ReadLines(path, SIZE_MAX, static_cast<off_t>(offset));
}

std::vector<std::string> ReadLinesWrittenSince(const std::string& path, int64_t offset) {
  const uint64_t size = FileSizeOf(path);
  const uint64_t from = offset >= 0 && static_cast<uint64_t>(offset) <= size ? offset : 0;
  if (size <= from) return {};
  return ReadLines(path, SIZE_MAX, static_cast<off_t>(from));
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  return ReadLines(path, static_cast<size_t>(-1));
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t count) {
  std::vector<std::string> lines = ReadLines(path, count);
  if (lines.size() < count)
    throw FileError(
        "read", path, 0,
        "read past end of file (" + IntText(lines.size()) + " of " + IntText(count) + " lines)");
  return lines;
}

std::vector<std::string> ReadFirstTextLines(const std::string& path, size_t count) {
  return ReadLines(path, count);
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines, mode_t mode) {
  FileDescriptor file(OpenRegular(path, O_WRONLY | O_CREAT | O_NOFOLLOW, "create", mode));
  std::string data;
  for (const std::string& line : lines) data += line + "\r\n";
  if (!WriteAll(file.get(), data)) {
    int err = errno;
    CutAtOffset(file.get());
    throw FileError("write", path, err);
  }
  if (!CutAtOffset(file.get())) throw FileError("write", path, errno);
  if (!file.Close()) throw FileError("close", path, errno);
}

void AppendTextLines(const std::string& path, const std::vector<std::string>& lines, mode_t mode) {
  FileDescriptor file(
      OpenRegular(path, O_WRONLY | O_CREAT | O_APPEND | O_NOFOLLOW, "create", mode));
  std::string data;
  for (const std::string& line : lines) data += line + "\r\n";
  AppendWhole(file.get(), path, data);
  if (!file.Close()) throw FileError("close", path, errno);
}

std::string TrimmedText(std::string_view text, std::string_view blanks) {
  return std::string(TrimmedView(text, blanks));
}

std::string_view TrimmedView(std::string_view text, std::string_view blanks) {
  const size_t start = text.find_first_not_of(blanks);
  if (start == std::string_view::npos) return {};
  return text.substr(start, text.find_last_not_of(blanks) - start + 1);
}

std::string LineSafeText(std::string_view text) {
  std::string safe(text);
  for (char& c : safe) {
    unsigned char byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte == 127) c = '?';
  }
  return safe;
}
