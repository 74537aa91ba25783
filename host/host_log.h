// The host's error log: what went wrong reaches the sysop even when the
// caller's screen is the only other place it could go (a board that runs
// the door on a pty erases it at once; a front door has no console).
#pragma once

#include <string>
#include <string_view>

// Writes "wyrmhold: " and the line to standard error, and appends the line,
// stamped with the local time ("YYYY-MM-DD hh:mm:ss" and a blank) and ended
// with CR LF, to HOSTDIR/wyrmhold.log. Control bytes in the line become '?',
// so that it stays one line. The log is created kDataFileMode and never
// written through a symbolic link; a log that cannot be written costs one
// more line on standard error, never the caller's visit.
void LogHostError(const std::string& hostDir, std::string_view line);

// The log's stamp for the moment `when` (seconds since 1970), local time.
std::string LogTimeStamp(long long when);
