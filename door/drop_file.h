// Drop-file intake: which BBS wrote the drop file named on the command line,
// and the caller and line facts read from it.
#pragma once

#include <string>
#include <vector>

#include "door/door_call.h"

// The command line as the programs see it: the arguments joined by blanks.
std::string CommandLineText(int argc, char** argv);

// The drop-file type a path names (1-9; -1 when no test matches). The tests
// run in order and the last one that matches decides.
int DropFileType(const std::string& upperPath);

// Fills `call` from the command line. False on the failure path (file
// missing, or a name no test recognises); then `call` holds the path and
// type -1. Throws FileError when the file is shorter than its type reads,
// is not a regular file (a FIFO or a device), or holds a line too long for
// a text file. Only the lines its type reads are read.
bool TakeDropFile(const std::string& commandLine, DoorCall& call);

// "ERROR: " + path + " not found or BBS type not recognized."
std::string IntakeFailureMessage(const DoorCall& call);

// Reads a drop file's lines into the facts its type carries (types other
// than 7, which is a record; see ReadPcboardRecord).
void ReadDropFileLines(int type, const std::vector<std::string>& lines, DoorCall& call);
// Reads the first 127 bytes of a PCBOARD file into the facts.
void ReadPcboardRecord(const std::string& record, DoorCall& call);
// Lines each line-based type reads (its table's last line number).
size_t DropFileLineCount(int type);
