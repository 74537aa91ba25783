// The utility's handler for file and drive errors: each condition has its
// message, and either the utility goes on with the next step or it ends.
#pragma once

#include <optional>
#include <string>

#include "platform/file_error.h"
#include "sysop/console.h"

enum class FileCondition {
  DirectoryExists,   // the directory to create is there already
  FileMissing,       // a file to be read does not exist
  DeviceFailure,     // a read or write failure of the device
  BadName,           // a file or drive name that is not valid
  DriveUnavailable,  // the device is not there
  DriveNotReady,     // the device holds no medium
  Other,
};

// The condition of a failed operation with the system's error number.
FileCondition ConditionOf(int errnum);
// As ConditionOf, for opening a file to read it and for creating a directory.
FileCondition ReadCondition(int errnum);
FileCondition DirectoryCondition(int errnum);

// Writes the condition's message on a line of its own. Returns when the
// utility goes on (a directory that exists, a file that is missing);
// otherwise ends the utility.
void ErrorTrap(Console& console, FileCondition condition);
// The message the utility shows for a condition that ends it.
std::string ConditionMessage(FileCondition condition);
// The ending half of ErrorTrap: the message, then the end of the utility.
[[noreturn]] void EndWithError(Console& console, FileCondition condition);

// A file that could not be read whole: a missing file is passed over, and
// the read that follows then fails as a read from a file that is not open.
[[noreturn]] void TrapReadFailure(Console& console, int errnum);

// A failure that ends the utility with exit status 1: the condition's message
// (none for a refusal of quillby's own), then one line that names the file or
// folder, says why and what to do. The menu shows both on the console and the
// line on standard error too; a command writes both on standard error.
struct Failure {
  std::optional<FileCondition> condition;
  std::string detail;
};

// What to do about a system error, the end of a failure line.
std::string RemedyFor(int errnum);
// "what: reason: remedy" for a failed operation on a file or folder.
std::string FailureLine(const std::string& what, int errnum);
// The same for a FileError: its own words, then what to do.
std::string FailureLine(const FileError& error);
