// scripts/make_pictures.sh makes the README's five pictures as valid PNG files.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <set>
#include <string>

#include "tests/support/run_program.h"

namespace {

// Runs the picture script and checks its PNG files from their raw bytes, without an image library.
// ReadPng walks the chunks, using BigEndian32 for lengths and stored checksums and Crc32 to
// recompute them, and returns a verdict with the size; the test then checks the size and that the
// pictures differ.
uint32_t BigEndian32(const std::string& bytes, size_t at) {
  uint32_t value = 0;
  for (size_t i = 0; i < 4; ++i) value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
  return value;
}

uint32_t Crc32(const std::string& bytes, size_t at, size_t length) {
  uint32_t crc = 0xffffffffu;
  for (size_t i = at; i < at + length; ++i) {
    crc ^= static_cast<unsigned char>(bytes[i]);
    // The subtraction gives all ones when the low bit is set and zero otherwise, so the polynomial
    // is applied only for a set bit, without a branch.
    for (int bit = 0; bit < 8; ++bit) crc = crc >> 1 ^ (0xedb88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

struct Png {
  bool valid = false;
  std::string problem;
  uint32_t width = 0, height = 0;
};

// The signature, then chunks whose lengths and CRCs hold, IHDR first, at
// least one IDAT, IEND last.
Png ReadPng(const std::string& bytes) {
  Png png;
  if (bytes.compare(0, 8, "\x89PNG\r\n\x1a\n") != 0) {
    png.problem = "no PNG signature";
    return png;
  }
  size_t at = 8;
  bool idat = false;
  std::string last;
  // A chunk takes 12 bytes besides its data: length, type and CRC, four each. IHDR at 8 with 13
  // data bytes thus puts the next chunk at 33.
  while (at + 12 <= bytes.size()) {
    const uint32_t length = BigEndian32(bytes, at);
    if (at + 12 + length > bytes.size()) {
      png.problem = "chunk runs past the end";
      return png;
    }
    const std::string type = bytes.substr(at + 4, 4);
    // The CRC covers type and data but not the length, hence the start at +4 and the 4 extra
    // bytes.
    if (Crc32(bytes, at + 4, length + 4) != BigEndian32(bytes, at + 8 + length)) {
      png.problem = "bad CRC in " + type;
      return png;
    }
    if (at == 8) {
      if (type != "IHDR" || length != 13) {
        png.problem = "IHDR is not first";
        return png;
      }
      png.width = BigEndian32(bytes, at + 8);
      png.height = BigEndian32(bytes, at + 12);
    }
    idat = idat || type == "IDAT";
    last = type;
    at += 12 + length;
  }
  // The loop also ends when fewer than 12 bytes remain, so stray bytes after the last chunk show
  // up as a position short of the size.
  if (at != bytes.size() || last != "IEND" || !idat) {
    png.problem = "no image data or no IEND at the end";
    return png;
  }
  png.valid = true;
  return png;
}

TEST(Pictures, TheScriptMakesFiveValidPngs) {
  if (access("/usr/bin/ansilove", X_OK) != 0) GTEST_SKIP() << "ansilove is not installed";
  TempDir out;
  ProgramResult r =
      RunProgram("/bin/sh", {EWC_SOURCE_DIR "/scripts/make_pictures.sh", EWC_BUILD_DIR, out.path()},
                 out.path(), "", 60000);
  ASSERT_EQ(r.exitCode, 0) << r.out << r.err;
  std::set<std::string> distinct;
  for (const char* name : {"entrance", "floor", "blackjack", "poker", "bulletin"}) {
    const std::string bytes = ReadFileBytes(out / (std::string(name) + ".png"));
    const Png png = ReadPng(bytes);
    EXPECT_TRUE(png.valid) << name << ": " << png.problem;
    // 80 columns of the 8-pixel code page 437 font, rows of 16 pixels.
    EXPECT_EQ(png.width, 640u) << name;
    EXPECT_EQ(png.height % 16, 0u) << name;
    EXPECT_GE(png.height, 16u * 11) << name;
    distinct.insert(bytes);
  }
  EXPECT_EQ(distinct.size(), 5u);
}

}  // namespace
