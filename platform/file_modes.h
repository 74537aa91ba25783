// The modes the programs create files and directories with.
//
// open() and mkdir() only ever take bits away from these (the umask), so no
// file or directory the programs make is writable by others, whatever the
// umask is. The group keeps write access to shared data, for boards whose
// callers' accounts share the game through a group.
#pragma once

#include <sys/types.h>

// Records, texts and logs the game shares between nodes and callers.
constexpr mode_t kDataFileMode = 0664;
// Lock files, settlement journals and password files: others may not even
// read them (a read lock is taken through a readable descriptor).
constexpr mode_t kPrivateFileMode = 0660;
// Files only their owner may change: the batch file the host game runs and
// the installation's texts.
constexpr mode_t kOwnerWritableFileMode = 0644;
// The installed programs.
constexpr mode_t kProgramFileMode = 0755;
// Directories the programs make.
constexpr mode_t kDirectoryMode = 0775;
