/*
 * Moves integers and fixed-width text between a record buffer and native values one byte at a
 * time, so the host's own byte order never matters. The buffer must already cover the whole field,
 * as nothing here grows it.
 */
#include "shared/bytes.h"

uint16_t GetUint16(const Bytes& b, size_t offset) {
  // Bytes 0x34 0x12 give 0x1234.
  return static_cast<uint16_t>(b[offset] | (b[offset + 1] << 8));
}

int16_t GetInt16(const Bytes& b, size_t offset) {
  return static_cast<int16_t>(GetUint16(b, offset));
}

int32_t GetInt32(const Bytes& b, size_t offset) {
  // Widened to unsigned first: a top byte of 0x80 or more shifted by 24 would not fit an int.
  uint32_t v = static_cast<uint32_t>(b[offset]) | static_cast<uint32_t>(b[offset + 1]) << 8 |
               static_cast<uint32_t>(b[offset + 2]) << 16 |
               static_cast<uint32_t>(b[offset + 3]) << 24;
  return static_cast<int32_t>(v);
}

void PutInt16(Bytes& b, size_t offset, int16_t value) {
  uint16_t v = static_cast<uint16_t>(value);
  b[offset] = static_cast<uint8_t>(v & 0xFF);
  b[offset + 1] = static_cast<uint8_t>(v >> 8);
}

void PutInt32(Bytes& b, size_t offset, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  for (size_t i = 0; i < 4; ++i) b[offset + i] = static_cast<uint8_t>((v >> (8 * i)) & 0xFF);
}

std::string GetText(const Bytes& b, size_t offset, size_t length) {
  return std::string(b.begin() + static_cast<long>(offset),
                     b.begin() + static_cast<long>(offset + length));
}

std::string FitText(std::string_view text, size_t length) {
  // substr stops at the end of a short text; resize then pads it.
  std::string out(text.substr(0, length));
  out.resize(length, ' ');
  return out;
}

void PutText(Bytes& b, size_t offset, size_t length, std::string_view text) {
  std::string fitted = FitText(text, length);
  for (size_t i = 0; i < length; ++i) b[offset + i] = static_cast<uint8_t>(fitted[i]);
}
