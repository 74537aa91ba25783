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

// Appends the stamped line to HOSTDIR/wyrmhold.log only, as LogHostError does.
void AppendHostLog(const std::string& hostDir, std::string_view line);

// The standard error of the programs a module of the host runs, caught
// while they run (in memory, so a chain that writes much blocks on nothing)
// and then, when this object ends, written to the host's standard error as
// it was and appended to the log line by line: the chain's errors reach the
// sysop too. The host's own standard error is the caught one meanwhile.
class ChainErrors {
 public:
  explicit ChainErrors(std::string hostDir);
  ~ChainErrors();
  ChainErrors(const ChainErrors&) = delete;
  ChainErrors& operator=(const ChainErrors&) = delete;

 private:
  std::string hostDir_;
  int caught_ = -1;  // where the chain's standard error goes
  int saved_ = -1;   // the host's own
};
