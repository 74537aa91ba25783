// Text files: lines end with CR LF when written; readers accept CR LF and LF.
#pragma once

#include <string>
#include <vector>

// The file's bytes as they are (name resolved case-blind). Throws FileError
// when the file cannot be opened or read.
std::string ReadWholeFile(const std::string& path);

// All lines of the file (names resolved case-blind). A final line without a
// line end counts; an empty file has no lines. Throws FileError when the
// file cannot be opened or read.
std::vector<std::string> ReadTextLines(const std::string& path);

// The first `count` lines; throws FileError ("read past end of file") when the
// file has fewer.
std::vector<std::string> ReadTextLines(const std::string& path, size_t count);

// Creates (or replaces) the file and writes each line followed by CR LF.
void WriteTextLines(const std::string& path, const std::vector<std::string>& lines);

// Appends each line followed by CR LF, creating the file when missing.
void AppendTextLines(const std::string& path, const std::vector<std::string>& lines);

// Splits file contents into lines as ReadTextLines does.
std::vector<std::string> SplitLines(const std::string& contents);
