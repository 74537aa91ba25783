#include "platform/record_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/paths.h"

namespace {

int OpenRecords(const std::string& path, RecordFile::Open mode) {
  const std::string real = ResolvePath(path);
  switch (mode) {
    case RecordFile::Open::CreateIfMissing:
      return open(real.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kDataFileMode);
    case RecordFile::Open::ExistingOnly:
      return open(real.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW);
    case RecordFile::Open::ReadOnly: {
      int fd = open(real.c_str(), O_RDONLY | O_CLOEXEC);
      if (fd >= 0 || errno != ENOENT) return fd;
      // Missing: created empty, as every opening of a record file does.
      return open(real.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kDataFileMode);
    }
  }
  errno = EINVAL;
  return -1;
}

}  // namespace

RecordFile::RecordFile(const std::string& path, size_t recordSize, Open mode)
    : path_(path), recordSize_(recordSize) {
  fd_ = OpenRecords(path, mode);
  if (fd_ < 0 && errno == ELOOP && mode != Open::ReadOnly)
    throw FileError("open", path, 0, "a symbolic link is in its place; not followed");
  if (fd_ < 0) throw FileError("open", path, errno);
}

RecordFile::~RecordFile() {
  close(fd_);
}

Bytes RecordFile::Read(int64_t index) const {
  Bytes record(recordSize_, 0);
  if (index < 0) throw FileError("read", path_, EINVAL);
  // With 128-byte records, index 3 starts at byte 384; a 400-byte file supplies 16 bytes and the
  // other 112 stay zero.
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
  // A record of another size would spill into its neighbour or make the loop read past the buffer.
  if (index < 0 || record.size() != recordSize_) throw FileError("write", path_, EINVAL);
  off_t offset = static_cast<off_t>(index) * static_cast<off_t>(recordSize_);
  const off_t sizeBefore = Size();
  const Bytes before = Read(index);
  size_t done = 0;
  int err = 0;
  while (done < recordSize_) {
    ssize_t n = pwrite(fd_, record.data() + done, recordSize_ - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    // A write that returns 0 sets no errno, so it is reported as EIO instead of being retried
    // forever.
    if (n <= 0) {
      err = n < 0 ? errno : EIO;
      break;
    }
    done += static_cast<size_t>(n);
  }
  if (err == 0) return;
  // When no byte was written there is nothing to undo and the plain error is thrown.
  if (done > 0 && !TakeBack(index, before, done, sizeBefore))
    throw FileError("write", path_, 0,
                    std::string(std::strerror(err)) + "; the record is left half written");
  throw FileError("write", path_, err);
}

// Puts back the `written` bytes of a write of record `index` that was cut
// short (zeros where the file did not reach), and the file's old length when
// it grew, unless another writer has put a record beyond this one meanwhile.
bool RecordFile::TakeBack(int64_t index, const Bytes& before, size_t written, off_t sizeBefore) {
  off_t offset = static_cast<off_t>(index) * static_cast<off_t>(recordSize_);
  size_t done = 0;
  while (done < written) {
    ssize_t n = pwrite(fd_, before.data() + done, written - done, offset + done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  off_t sizeNow = Size();
  // With 100-byte records and an old length of 200, a cut-off write of record 2 may leave 240
  // bytes, which are trimmed to 200. A length of 350 means data beyond this record, so the file
  // keeps its length.
  if (sizeNow <= sizeBefore || sizeNow > offset + static_cast<off_t>(recordSize_)) return true;
  return ftruncate(fd_, sizeBefore) == 0;
}

off_t RecordFile::Size() const {
  struct stat st;
  if (fstat(fd_, &st) != 0) throw FileError("stat", path_, errno);
  return st.st_size;
}

void RecordFile::ReadRecords(int64_t first, int64_t count, std::string& bytes) const {
  if (first < 0 || count < 0) throw FileError("read", path_, EINVAL);
  const off_t offset = static_cast<off_t>(first) * static_cast<off_t>(recordSize_);
  bytes.resize(static_cast<size_t>(count) * recordSize_);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = pread(fd_, bytes.data() + done, bytes.size() - done, offset + done);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      throw FileError("read", path_, errno);
    }
    done += static_cast<size_t>(n);
  }
  bytes.resize(done - done % recordSize_);
}

int64_t RecordFile::RecordCount() const {
  // The division drops a partial record at the end: 250 bytes of 100-byte records count as 2. The
  // record size must not be 0.
  return static_cast<int64_t>(Size()) / static_cast<int64_t>(recordSize_);
}
