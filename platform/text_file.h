// Text files: lines end with CR LF when written; readers accept CR LF and LF.
//
// Every reader takes regular files only: a FIFO, a device or a directory is
// refused at once, without waiting on it. The line readers stop as soon as
// they hold the lines asked for, and refuse a line longer than
// kLongestTextLine, so no file costs more memory than the lines it is read for.
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/file_modes.h"

// No line of any text file the programs read is longer than this (a path in
// config.dat is the longest there is).
constexpr size_t kLongestTextLine = 4096;

// The file's bytes as they are (name resolved case-blind). Throws FileError
// when the file cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// The first `size` bytes of the file; FileError when it is shorter.
std::string ReadLeadingBytes(const std::string& path, size_t size);

// All lines of the file (names resolved case-blind). A final line without a
// line end counts; an empty file has no lines. Throws FileError when the
// file cannot be opened or read, or a line is too long.
std::vector<std::string> ReadTextLines(const std::string& path);

// The file's size in bytes (name resolved case-blind); 0 when it is missing.
uint64_t FileSizeOf(const std::string& path);

// The lines from byte `offset` on: what a file that is appended to gained
// since it was `offset` bytes long, read without reading what came before.
// None when the file is missing or no longer than that.
std::vector<std::string> ReadTextLinesFrom(const std::string& path, uint64_t offset);

// The lines a log may have gained since it was `offset` bytes long, for a
// look that must not miss one: those from `offset` on, or every line when
// the file is now shorter than that (cut or made anew since) or `offset` is
// negative. None when the file is missing.
std::vector<std::string> ReadLinesWrittenSince(const std::string& path, int64_t offset);

// The first `count` lines; throws FileError ("read past end of file") when the
// file has fewer. Nothing after them is read.
std::vector<std::string> ReadTextLines(const std::string& path, size_t count);

// The first `count` lines, or all of them when the file has fewer.
std::vector<std::string> ReadFirstTextLines(const std::string& path, size_t count);

// Creates (or replaces) the file and writes each line followed by CR LF; a
// file that exists is rewritten in place (CutAtOffset, platform/write_all.h).
// A new file gets `mode`. A symbolic link in the file's place is refused,
// never written through.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines,
                    mode_t mode = kDataFileMode);

// Appends each line followed by CR LF, creating the file with `mode` when
// missing. The lines land whole or not at all: a write cut short (a full
// disk) is taken back and reported as a FileError. A symbolic link in the
// file's place is refused, never written through.
void AppendTextLines(const std::string& path, const std::vector<std::string>& lines,
                     mode_t mode = kDataFileMode);

// Splits file contents into lines as ReadTextLines does.
std::vector<std::string> SplitLines(const std::string& contents);

// The text without the blanks at either end (by default blanks and tabs).
std::string TrimmedText(std::string_view text, std::string_view blanks = " \t");
// The same part of `text`, in place: for a look through many names that
// copies none of them.
std::string_view TrimmedView(std::string_view text, std::string_view blanks = " \t");

// The text with each control byte (0-31 and 127) replaced by '?', so that it
// stays one line of a text file and carries no terminal control into it.
// A text without control bytes comes back as it is.
std::string LineSafeText(std::string_view text);
