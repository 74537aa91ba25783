// A file error that ends the program with one clear line on standard error.
#pragma once

#include <stdexcept>
#include <string>

class FileError : public std::runtime_error {
 public:
  // "operation path: reason"; the reason is strerror(errnum) when errnum is
  // not 0, else `reason`.
  FileError(const std::string& operation, const std::string& path, int errnum,
            const std::string& reason = "");

  // The system's error number, or 0 when the error came from the file's contents.
  int errnum() const { return errnum_; }

 private:
  int errnum_;
};
