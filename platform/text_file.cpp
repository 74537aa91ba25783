#include "platform/text_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/write_all.h"

namespace {

void WriteLines(const std::string& path, const std::vector<std::string>& lines, int flags) {
  std::string real = ResolvePath(path);
  int fd = open(real.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | flags, 0644);
  if (fd < 0) throw FileError("create", path, errno);
  std::string data;
  for (const std::string& line : lines) data += line + "\r\n";
  if (!WriteAll(fd, data)) {
    int err = errno;
    close(fd);
    throw FileError("write", path, err);
  }
  if (close(fd) != 0) throw FileError("close", path, errno);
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
  std::string real = ResolvePath(path);
  int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) throw FileError("open", path, errno);
  std::string contents;
  char buffer[65536];
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      close(fd);
      throw FileError("read", path, err);
    }
    contents.append(buffer, static_cast<size_t>(n));
  }
  close(fd);
  return contents;
}

std::vector<std::string> ReadTextLines(const std::string& path) {
  return SplitLines(ReadWholeFile(path));
}

std::vector<std::string> ReadTextLines(const std::string& path, size_t count) {
  std::vector<std::string> lines = ReadTextLines(path);
  if (lines.size() < count)
    throw FileError(
        "read", path, 0,
        "read past end of file (" + IntText(lines.size()) + " of " + IntText(count) + " lines)");
  lines.resize(count);
  return lines;
}

void WriteTextLines(const std::string& path, const std::vector<std::string>& lines) {
  WriteLines(path, lines, O_TRUNC);
}

void AppendTextLines(const std::string& path, const std::vector<std::string>& lines) {
  WriteLines(path, lines, O_APPEND);
}
