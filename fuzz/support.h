// What every fuzz target shares: an invariant check that stops the run, a
// scratch folder of the process's own, and file helpers inside it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Stops the run with the failed condition when an invariant does not hold;
// libFuzzer keeps the input that did it as a crash file.
#define FUZZ_CHECK(condition) \
  ((condition) ? static_cast<void>(0) : FuzzFailure(#condition, __FILE__, __LINE__))
[[noreturn]] void FuzzFailure(const char* condition, const char* file, int line);

// A folder made for this process on its first use, on a memory file system
// where there is one; it is removed when the process ends.
const std::string& ScratchDir();
// The absolute path of `name` inside it.
std::string ScratchPath(const std::string& name);

// Creates or replaces a scratch file with exactly `bytes`.
void WriteScratchFile(const std::string& name, std::string_view bytes);
// The scratch file's bytes; empty when it cannot be read.
std::string ReadScratchFile(const std::string& name);

// The scratch folder as the working directory while the object lives, for
// names that only mean something relative (INFO.1 is only INFO.1 there).
class InScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  int previous_;
};

// True when no file of the scratch folder is open: every reader closes
// what it opened.
bool NoScratchFileOpen();

// True when a text reader asked for the first `count` lines of a file
// holding `contents` gets them: the file has that many, and none of them is
// longer than a text line may be.
bool LinesReadable(std::string_view contents, size_t count);

// The fuzzer's bytes as a text.
inline std::string_view InputText(const uint8_t* data, size_t size) {
  return {reinterpret_cast<const char*>(data), size};
}
