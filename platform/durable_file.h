// Making what was written survive a power cut: the kernel keeps writes in
// memory and puts them on the disk in any order it likes, so a step that
// must not reach the disk before another (a journal's note before the step
// it allows, a file's data before the journal says it is written) waits for
// the earlier one here.
#pragma once

#include <string>

// Puts the file's data, and its size, on the disk (name resolved case-blind).
// Throws FileError when the file cannot be opened or the disk reports a
// failure: what was written may then be lost.
void SyncFile(const std::string& path);

// Puts the directory holding `path` on the disk, so that an entry created in
// it or removed from it stays so after a power cut. Throws FileError.
void SyncDirectoryOf(const std::string& path);
