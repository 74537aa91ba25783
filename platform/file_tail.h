// What a file gained since it was last looked at: its size now, and its
// bytes from a given offset on, without reading what came before.
#pragma once

#include <cstdint>
#include <string>

// The file's size in bytes (name resolved case-blind); 0 when it is missing.
// Throws FileError for any other failure.
uint64_t FileSizeOf(const std::string& path);

// The file's bytes from `offset` to its end: empty when it is missing or no
// longer than `offset`. Throws FileError when it cannot be read.
std::string ReadFileFrom(const std::string& path, uint64_t offset);
