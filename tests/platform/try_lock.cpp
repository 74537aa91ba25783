// Test helper: tries the record lock on FILE, bytes OFFSET to OFFSET+LENGTH,
// and says whether it got it.
#include <cstdio>
#include <cstdlib>

#include "platform/record_lock.h"

int main(int argc, char** argv) {
  if (argc != 4) return 2;
  bool locked = RecordLock::TryLock(argv[1], std::atoll(argv[2]), std::atoll(argv[3])).has_value();
  std::printf("%s\n", locked ? "locked" : "busy");
  return 0;
}
