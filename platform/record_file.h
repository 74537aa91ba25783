// A headerless file of fixed-size records, read and written whole with one
// positioned read or write each.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

class RecordFile {
 public:
  enum class Open {
    CreateIfMissing,  // read and write; created empty when missing
    ExistingOnly,     // read and write; the file must exist
    ReadOnly,         // read only; created empty when missing
  };

  // Opens the file (name resolved case-blind), creating it with kDataFileMode
  // when missing. One that is opened for writing is never opened through a
  // symbolic link: a link in its place is refused. Throws FileError when the
  // opening fails.
  RecordFile(const std::string& path, size_t recordSize, Open mode = Open::CreateIfMissing);
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Record `index` counted from 0. Bytes beyond the end of the file read as 0.
  Bytes Read(int64_t index) const;
  // Writes record `index` in place; a gap before it reads as zero bytes. The
  // record lands whole or the file is left as it was: a write cut short (a
  // full disk) is taken back before the FileError is thrown.
  void Write(int64_t index, const Bytes& record);
  // Whole records in the file.
  int64_t RecordCount() const;
  // Up to `count` whole records from record `first` on, in one positioned
  // read, into `bytes` (resized to what was read): fewer at the end of the
  // file, none past it. For looking through many records at once.
  void ReadRecords(int64_t first, int64_t count, std::string& bytes) const;

  const std::string& path() const { return path_; }
  size_t recordSize() const { return recordSize_; }

 private:
  off_t Size() const;
  bool TakeBack(int64_t index, const Bytes& before, size_t written, off_t sizeBefore);

  std::string path_;
  size_t recordSize_;
  int fd_;
};
