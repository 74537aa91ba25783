// Writing a whole buffer to a file descriptor.
#pragma once

#include <string_view>

// Writes every byte, going on after a signal or a short write. False on a
// failure, with errno saying why (EIO when nothing more is taken).
bool WriteAll(int fd, std::string_view bytes);
