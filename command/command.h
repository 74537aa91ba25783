// The command layer: the programs' stand-in for the DOS command interpreter.
//
// A command line is split at blanks into a program name and its arguments and
// the program is started directly, never through a shell, so text that came
// from a file or a caller can never become a shell command. Built in: copy,
// cd, echo off / @echo off, call, and .bat files run line by line with %0-%9
// replaced. ">nul", "> nul" and "<nul" redirect to /dev/null.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

// Every program started gets the starting program's process id in this
// variable (set in the child only): the program checks at its start that the
// one that started it is still its parent, as the command layer checks it
// between fork and exec after asking for SIGHUP when the parent goes.
inline constexpr char kParentVariable[] = "EWCASINO_PARENT";

// For tests of a parent lost at its child's start: "PROGRAM:FOLDER" makes the
// child that is to become PROGRAM (the file's base name) stop between fork
// and exec, before it asks for the parent-death signal. It writes its parent's
// process id, a blank, its own and a newline into the FIFO FOLDER/started,
// then waits until the FIFO FOLDER/go is opened for writing.
inline constexpr char kStartGateVariable[] = "EWC_START_GATE";

// How a command's programs are started.
struct CommandOptions {
  // Each program starts in a process group of its own with SIGHUP, SIGINT,
  // SIGQUIT and SIGTERM blocked (and the terminal stop signals, so a write
  // to the caller's terminal never stops it): a hang-up the BBS signals to
  // the door's process group cannot cut it short, nor does the parent's end.
  // For work that must finish once begun, such as handing the gold back to
  // the host.
  bool shielded = false;
};

// Runs one command line in the current working directory and waits for it.
// Children inherit the standard streams, the working directory, the
// environment and every descriptor not marked close-on-exec. A child that is
// not shielded gets SIGHUP when this program ends, and never starts when this
// program has already gone. The result is the child's exit
// status (128 + the signal's number when a signal ended it), 0 for a
// built-in that did its work and 1 for one that failed, or -1 when the
// program was not found (reported on standard error). A batch file's result
// is that of its last program line (a program, a batch file or a call) that
// ended with a status other than 0, else 0: the built-ins and a program that
// ends well after a failed one do not hide the failure, so the host learns
// how the door in its batch file ended.
int RunCommand(std::string_view commandLine, const CommandOptions& options = {});

// The Linux program a DOS program file name stands for: the name without a
// trailing ".exe" or ".com" (any case), as the Linux programs have no suffix;
// empty when it has neither.
std::string WithoutProgramSuffix(std::string_view name);

// One command line taken apart as RunCommand takes it, without running
// anything: the words, program name first ("@" in front of it dropped), and
// the redirections, which are no words.
struct CommandParts {
  std::vector<std::string> words;
  bool outputToNull = false;
  bool inputFromNull = false;
};
CommandParts ParseCommandLine(std::string_view line);

// The command one line of a batch file runs: %0-%9 replaced by `params`
// (params[0] is the batch file's name; missing ones are empty), %% by %.
// Nothing for a blank line or a remark (REM, ::).
std::optional<std::string> BatchCommand(std::string_view line,
                                        const std::vector<std::string>& params);
