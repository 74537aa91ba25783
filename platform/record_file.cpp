#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/paths.h"

RecordFile::RecordFile(const std::string& path, size_t recordSize, Open mode)
    : path_(path), recordSize_(recordSize) {
  int flags = O_RDWR | O_CLOEXEC | (mode == Open::CreateIfMissing ? O_CREAT : 0);
  fd_ = open(ResolvePath(path).c_str(), flags, 0644);
  if (fd_ < 0) throw FileError("open", path, errno);
}

RecordFile::~RecordFile() {
  close(fd_);
}

Bytes RecordFile::Read(int64_t index) const {
  Bytes record(recordSize_, 0);
  if (index < 0) throw FileError("read", path_, EINVAL);
  off_t offset = static_cast<off_t>(index) * static_cast<off_t>(recordSize_);
  size_t done = 0;
  while (done < recordSize_) {
    ssize_t n = pread(fd_, record.data() + done, recordSize_ - done, offset + done);
    if (n == 0) break;  // past the end: the rest stays zero
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("read", path_, errno);
    }
    done += static_cast<size_t>(n);
  }
  return record;
}

void RecordFile::Write(int64_t index, const Bytes& record) {
  if (index < 0 || record.size() != recordSize_) throw FileError("write", path_, EINVAL);
  off_t offset = static_cast<off_t>(index) * static_cast<off_t>(recordSize_);
  size_t done = 0;
  while (done < recordSize_) {
    ssize_t n = pwrite(fd_, record.data() + done, recordSize_ - done, offset + done);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("write", path_, errno);
    }
    done += static_cast<size_t>(n);
  }
}

int64_t RecordFile::RecordCount() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) throw FileError("stat", path_, errno);
  return static_cast<int64_t>(st.st_size) / static_cast<int64_t>(recordSize_);
}
