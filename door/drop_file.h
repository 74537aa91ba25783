// Drop-file intake: which BBS wrote the drop file named on the command line,
// and the caller and line facts read from it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "door/door_call.h"

// The command line as the programs see it: the arguments joined by blanks.
std::string CommandLineText(int argc, char** argv);

// One fact of the caller a drop-file type carries: the member of DoorCall
// it fills, the line it is read from (0 for one the type fixes), and how the
// text is made from the file's lines (given that line's number; a few facts
// look at a second line, named in the table).
using FactConversion = std::string (*)(const std::vector<std::string>& lines, size_t line);
struct DropFileFact {
  std::string DoorCall::*member;
  size_t line;
  FactConversion convert;
};

// One drop-file type: how its file is recognised, what it holds, and where
// the door mode finds the node and alias beyond the intake's facts.
struct DropFileKind {
  int type;          // 1-9, as DoorCall carries it
  const char* name;  // as the sysop knows it
  // True when the upper-cased path names this type.
  bool (*recognises)(const std::string& upperPath);
  size_t lineCount;  // the lines its facts read; 0 for the PCBOARD.SYS record
  std::vector<DropFileFact> facts;
  size_t nodeLine = 0;   // the line of the node, when it carries one
  size_t aliasLine = 0;  // the alias of a longer form, read when the file has it
  // The node its file's name gives (DORINFOn.DEF), when it is told that way.
  std::optional<int> (*nodeOfName)(const std::string& upperName) = nullptr;
};

// Every type, in the order their tests run.
const std::vector<DropFileKind>& DropFileKinds();

// The type a path names: the last whose test matches; nothing when none does.
const DropFileKind* DropFileKindOf(const std::string& upperPath);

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
