// The sysop's typing as the utility's line input takes it: FieldEntry on a
// keyboard that delivers the fuzzer's bytes. However the bytes run, erasing
// the field and pressing Enter always finishes the entry, and the value
// taken is one printable value of bounded length, trimmed, without a comma.
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "fuzz/support.h"
#include "sysop/console.h"

namespace {

// The longest entry the line input keeps.
constexpr size_t kMostEntry = 255;

// Enough erases to empty any entry the keys can have made, even when they
// end inside a terminal sequence, then Enter.
std::string EraseAndEnter(size_t keys) {
  return std::string(std::min(keys, kMostEntry) + 8, '\b') + "\r";
}

// A memory file standing in for one standard stream.
int MemoryFile(const char* name) {
  int fd = memfd_create(name, MFD_CLOEXEC);
  if (fd < 0) {
    std::perror("memfd_create");
    std::abort();
  }
  return fd;
}

// The keyboard (standard input) holds exactly `keys`; the screen (standard
// output) starts empty. Both are regular files, so nothing ever blocks.
void SetStreams(std::string_view keys, int keyboard, int screen) {
  if (ftruncate(keyboard, 0) != 0 ||
      pwrite(keyboard, keys.data(), keys.size(), 0) != static_cast<ssize_t>(keys.size()) ||
      ftruncate(screen, 0) != 0 || dup2(keyboard, STDIN_FILENO) < 0 ||
      dup2(screen, STDOUT_FILENO) < 0 || lseek(STDIN_FILENO, 0, SEEK_SET) != 0 ||
      lseek(STDOUT_FILENO, 0, SEEK_SET) != 0) {
    std::perror("fuzz streams");
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const int keyboard = MemoryFile("keyboard");
  static const int screen = MemoryFile("screen");
  const std::string keys = std::string(InputText(data, size)) + EraseAndEnter(size);
  SetStreams(keys, keyboard, screen);

  std::string text = "previous value";
  try {
    Console console;
    FieldEntry(console, 4, text);
  } catch (const UtilityEnd&) {
    FUZZ_CHECK(!"the entry was not finished by erasing it and pressing Enter");
  }
  FUZZ_CHECK(text.size() <= kMostEntry);
  FUZZ_CHECK(text.find(',') == std::string::npos);
  FUZZ_CHECK(text.empty() || (text.front() != ' ' && text.back() != ' '));
  for (char c : text) FUZZ_CHECK(c >= 32 && c < 127);

  // The blanked field and the prompt, then a few bytes of echo per key.
  off_t shown = lseek(screen, 0, SEEK_END);
  FUZZ_CHECK(shown >= 0 && static_cast<size_t>(shown) <= 256 + 32 * keys.size());
  return 0;
}
