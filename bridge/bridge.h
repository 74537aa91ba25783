// The player-record bridge: moves one player's host values between the host
// player file and the exchange file ("Read": record to Form A; "Write":
// Form B to record). Its three fixed messages go to its output, which is the
// caller's line when a door runs it; every other report (with the sysop's
// paths and the system's reasons) goes to standard error. All end in CR LF.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/record_file.h"

// Creating the exchange file is tried this often, this far apart.
constexpr int kCreateAttempts = 3;
constexpr int64_t kCreatePauseMs = 250;

// The exchange file's name is cut to this many characters.
constexpr size_t kExchangeNameLength = 80;

// Highest record number the bridge handles.
constexpr int32_t kMaxRecordNumber = 32767;

// The state of one run: its four arguments, the file descriptors messages
// and reports are written to, the clock that times the pauses between
// attempts.
struct Bridge {
  std::string command;         // "Read" or "Write", compared exactly
  std::string recordArgument;  // decimal record number as given
  std::string exchangeName;    // already cut to kExchangeNameLength
  std::string playerPath;
  int out;  // the fixed messages
  int err;  // every other report
  Clock& clock;
};

// The bridge for the program's arguments (argv without the program name);
// missing arguments are empty.
Bridge MakeBridge(const std::vector<std::string>& args, int out, int err, Clock& clock);

// One whole run; returns the exit code.
int RunBridge(Bridge& bridge);

// Writes one of the fixed messages followed by CR LF, in one write.
void Message(Bridge& bridge, const std::string& text);
// Writes any other report followed by CR LF, in one write.
void Report(Bridge& bridge, const std::string& text);

// The record number of the argument: a number of the form leading blanks,
// optional sign, decimal digits. A text not of that form selects record 0.
// Empty when the number lies outside 0..kMaxRecordNumber.
std::optional<int16_t> TakeRecordNumber(const std::string& argument);

// "Read": creates the exchange file (with bounded retries) and writes Form A
// from the record. Returns the exit code.
int BridgeRead(Bridge& bridge, RecordFile& players);

// True when the lines are the launcher's Form B for host record `record`:
// six lines, line 1 the casino record (record + 1). Nodes that share a node
// number share the exchange file, so "Write" may find another caller's Form B
// there, or the Form A another casino has just fetched; `error` says which.
constexpr size_t kFormBLines = 6;
bool IsFormBOfRecord(const std::vector<std::string>& lines, int16_t record, std::string* error);

// "Write": reads Form B and puts its gold, bank and kept host value into the
// record, written back whole in place and synced to the disk; a Form B of
// another record changes nothing. Returns the exit code.
int BridgeWrite(Bridge& bridge, RecordFile& players);
