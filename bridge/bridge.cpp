#include "bridge/bridge.h"

#include <cctype>

#include "platform/durable_file.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "shared/exchange_file.h"
#include "shared/host_player.h"

namespace {

constexpr int kFailed = 1;

// True when the text has the form of a whole number (blanks, sign, digits)
// whatever its size.
bool HasNumberForm(const std::string& text) {
  size_t i = text.find_first_not_of(' ');
  if (i == std::string::npos) return false;
  // One sign at most is skipped, so "+-5" is refused at its second character.
  if (text[i] == '+' || text[i] == '-') ++i;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    // The cast is needed because isdigit is undefined for a negative char, which any byte above
    // 127 can be.
    if (!std::isdigit(static_cast<unsigned char>(text[i]))) return false;
  }
  return true;
}

// The record the argument names, when it lies inside the player file.
std::optional<int16_t> CheckedRecordNumber(Bridge& bridge, const RecordFile& players) {
  std::optional<int16_t> record = TakeRecordNumber(bridge.recordArgument);
  if (!record) {
    Report(bridge, "Record number " + bridge.recordArgument + " is outside 0 to " +
                       IntText(kMaxRecordNumber) + ".");
    return std::nullopt;
  }
  int64_t count = players.RecordCount();
  // Records count from 0: with 5 records, 4 is the last one accepted. An empty player file refuses
  // even record 0.
  if (*record >= count) {
    Report(bridge, "Record number " + IntText(*record) + " is past the end of " +
                       bridge.playerPath + " (" + IntText(count) + " records).");
    return std::nullopt;
  }
  return record;
}

// Creates (or empties) the exchange file; a failure is reported and tried
// again, a few times.
bool CreateExchangeFile(Bridge& bridge) {
  // With three attempts the pause falls after the first and second, so a run waits 500 ms at most
  // before it gives up.
  for (int attempt = 1; attempt <= kCreateAttempts; ++attempt) {
    try {
      WriteTextLines(bridge.exchangeName, {});
      return true;
    } catch (const FileError& error) {
      Message(bridge, "Problem creating " + bridge.exchangeName + ".");
      Report(bridge, error.what());
      if (attempt < kCreateAttempts) bridge.clock.Sleep(kCreatePauseMs);
    }
  }
  return false;
}

}  // namespace

// The record number is checked before the line count, so a form for someone else is reported as
// that even when its length is wrong too.
bool IsFormBOfRecord(const std::vector<std::string>& lines, int16_t record, std::string* error) {
  // Line 1 holds the casino record, one above the host record.
  const int32_t casinoRecord = int32_t{record} + 1;
  // The empty test must come first, since lines[0] does not exist without it. A first line that
  // does not parse compares unequal and is refused as well.
  if (lines.empty() || ParseFormBNumber(lines[0]) != casinoRecord) {
    *error = "line 1 is not casino record " + IntText(casinoRecord);
    return false;
  }
  if (lines.size() != kFormBLines) {
    *error = "it is no Form B (" + IntText(static_cast<int64_t>(lines.size())) + " lines)";
    return false;
  }
  return true;
}

// The bridge keeps a reference to the clock, so the clock must outlive it.
Bridge MakeBridge(const std::vector<std::string>& args, int out, int err, Clock& clock) {
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : std::string(); };
  return Bridge{arg(0), arg(1), arg(2).substr(0, kExchangeNameLength), arg(3), out, err, clock};
}

void Message(Bridge& bridge, const std::string& text) {
  WriteAll(bridge.out, text + "\r\n");  // a reader who has gone has nothing to miss
}

void Report(Bridge& bridge, const std::string& text) {
  WriteAll(bridge.err, text + "\r\n");
}

std::optional<int16_t> TakeRecordNumber(const std::string& argument) {
  std::optional<int32_t> value = ParseFormBNumber(argument);
  if (!value) {
    // Text such as "99999999999" is a number, only too large, and must not fall through to record
    // 0 like "abc" does.
    if (HasNumberForm(argument)) return std::nullopt;  // beyond 32 bits
    return 0;
  }
  // This catches what fits 32 bits but not the record range, such as -1 or 40000, and makes the
  // narrowing below lossless.
  if (*value < 0 || *value > kMaxRecordNumber) return std::nullopt;
  return static_cast<int16_t>(*value);
}

int BridgeRead(Bridge& bridge, RecordFile& players) {
  if (!CreateExchangeFile(bridge)) return kFailed;
  std::optional<int16_t> record = CheckedRecordNumber(bridge, players);
  if (!record) return kFailed;
  HostPlayerRecord host(players.Read(*record));
  ExchangeFormA form;
  form.recordLine = IntText(*record);
  form.hostName = host.hostName();
  form.goldInHand = host.goldInHand();
  form.goldInBank = host.goldInBank();
  form.level = host.level();
  form.passThrough = host.passThrough();
  form.extraByte = host.extraByte();
  form.dayMarker = host.dayMarker();
  WriteFormA(bridge.exchangeName, form);
  return 0;
}

int BridgeWrite(Bridge& bridge, RecordFile& players) {
  std::vector<std::string> lines;
  try {
    lines = ReadTextLines(bridge.exchangeName);
  } catch (const FileError& error) {
    Message(bridge, "Unable to open " + bridge.exchangeName + ".");
    Report(bridge, error.what());
    return kFailed;
  }
  std::optional<int16_t> record = CheckedRecordNumber(bridge, players);
  if (!record) return kFailed;
  // A bad line would otherwise read as 0 and empty the player's gold.
  std::string error;
  std::optional<ExchangeFormB> values = ParseFormB(lines, &error);
  if (values && !IsFormBOfRecord(lines, *record, &error)) values.reset();
  if (!values) {
    Report(bridge, bridge.exchangeName + ": " + error + "; player record " + IntText(*record) +
                       " left unchanged.");
    return kFailed;
  }
  {
    // The host game may be writing the same record (its day marker); the
    // lock is held for the record's read and write only.
    std::optional<RecordLock> lock = LockHostRecord(players.path(), *record);
    if (!lock) {
      Report(bridge, players.path() + ": player record " + IntText(*record) +
                         " stayed locked by another process; left unchanged.");
      return kFailed;
    }
    HostPlayerRecord host(players.Read(*record));
    host.setGoldInHand(values->goldInHand);
    host.setGoldInBank(values->goldInBank);
    host.setPassThrough(values->passThrough);
    players.Write(*record, host.bytes());
  }
  // On the disk before the launcher's journal says the gold is back.
  SyncFile(bridge.playerPath);
  return 0;
}

int RunBridge(Bridge& bridge) {
  bool reading = bridge.command == "Read";
  bool writing = bridge.command == "Write";
  try {
    // The optional lets the open have its own handler while the file stays in scope for the
    // commands after it.
    std::optional<RecordFile> players;
    try {
      players.emplace(bridge.playerPath, host_player_layout::kSize, RecordFile::Open::ExistingOnly);
    } catch (const FileError&) {
      // A failure, whatever the command: the launcher must not take the
      // gold for handed back when there was no record to hand it to.
      Message(bridge, "File does not exist");
      return kFailed;
    }
    // Only the two commands that use the exchange file need its name; other commands reach the
    // plain 0 below.
    if ((reading || writing) && bridge.exchangeName.empty()) {
      Report(bridge, "No exchange file named.");
      return kFailed;
    }
    if (reading) return BridgeRead(bridge, *players);
    if (writing) return BridgeWrite(bridge, *players);
    return 0;
  } catch (const FileError& e) {
    Report(bridge, e.what());
    return kFailed;
  }
}
