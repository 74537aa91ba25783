// The utility's handling of file and drive errors: each condition that
// ends the utility has its message, and every failure adds one line saying
// what failed, why and what to do.
#pragma once

#include <optional>
#include <string>

#include "platform/file_error.h"
#include "sysop/console.h"

enum class FileCondition {
  DeviceFailure,     // a read or write failure of the device
  BadName,           // a file or drive name that is not valid
  DriveUnavailable,  // the device is not there
  DriveNotReady,     // the device holds no medium
  Other,
};

// The condition of a failed operation with the system's error number.
FileCondition ConditionOf(int errnum);
// The message the utility shows for a condition that ends it.
std::string ConditionMessage(FileCondition condition);
// The message, then the end of the utility.
[[noreturn]] void EndWithError(Console& console, FileCondition condition);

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
