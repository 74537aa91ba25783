// Writing a whole buffer to a file descriptor, and rewriting a file in place.
#pragma once

#include <string_view>

// Writes every byte, going on after a signal or a short write. False on a
// failure, with errno saying why (EIO when nothing more is taken).
bool WriteAll(int fd, std::string_view bytes);

// Cuts the file off where the descriptor's offset stands, at the end of what
// was just written from its start. A file is rewritten this way rather than
// emptied first (O_TRUNC): emptying a file frees its blocks (a discard on a
// disk mounted with it) and makes ext4 write the new data out at its close,
// which together cost many times the write itself. False on a failure, with
// errno saying why.
bool CutAtOffset(int fd);
