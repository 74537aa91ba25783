// Little-endian integer fields inside a record buffer.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/record_file.h"

int16_t GetInt16(const Bytes& b, size_t offset);
uint16_t GetUint16(const Bytes& b, size_t offset);
int32_t GetInt32(const Bytes& b, size_t offset);
void PutInt16(Bytes& b, size_t offset, int16_t value);
void PutInt32(Bytes& b, size_t offset, int32_t value);

// A fixed-length text field: its bytes as they stand.
std::string GetText(const Bytes& b, size_t offset, size_t length);
// Writes the text cut to `length` or padded on the right with blanks.
void PutText(Bytes& b, size_t offset, size_t length, std::string_view text);

// The text cut to `length` characters or padded with blanks to it.
std::string FitText(std::string_view text, size_t length);
