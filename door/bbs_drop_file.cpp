#include "door/bbs_drop_file.h"

#include <algorithm>
#include <cerrno>

#include "door/drop_file.h"
#include "door/fexist.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/layouts.h"

namespace {

constexpr size_t kDoor32Lines = 11;
constexpr int64_t kHighestNode = 99999;  // as --node takes it

// Has no way to report text that is not a number; where a missing value must be told from 0, Count
// is used instead.
int WholeValue(const std::string& text) {
  return RoundToInt32(TextValue(text));
}

// A number of a line that must hold one: digits with blanks around them,
// nine at most.
std::optional<int> Count(const std::string& text) {
  // The limit of 999999999 lies below the largest 32-bit int, so the cast below loses nothing.
  std::optional<int64_t> value = DigitsValue(TrimmedText(text), 999999999);
  if (!value) return std::nullopt;
  return static_cast<int>(*value);
}

// A DOOR32.SYS of 7 lines is reported as 7 of 11 lines. The error number is 0 because no system
// call failed.
[[noreturn]] void TooShort(const std::string& path, size_t have, size_t need) {
  throw FileError("read", path, 0,
                  "read past end of file (" + IntText(static_cast<int64_t>(have)) + " of " +
                      IntText(static_cast<int64_t>(need)) + " lines)");
}

// The node of line `number`: none when it is 0 or no number, told why.
void ReadNodeLine(const std::vector<std::string>& lines, size_t number, const std::string& path,
                  BbsCaller& caller) {
  const std::string& text = lines[number - 1];
  std::optional<int64_t> node = DigitsValue(TrimmedText(text), kHighestNode);
  if (node && *node > 0) {
    caller.node = static_cast<int>(*node);
    return;
  }
  caller.noNode = "line " + IntText(static_cast<int64_t>(number)) + " of " + path + " (\"" +
                  LineSafeText(text) + "\") names no node";
}

TerminalMode Door32Emulation(const std::string& line) {
  switch (WholeValue(line)) {
    case 0:
      return TerminalMode::kPlain;
    case 2:
      return TerminalMode::kAvatar;
    default:
      return TerminalMode::kAnsi;  // ANSI, RIP (which takes ANSI) and "the most"
  }
}

BbsCaller FromDoorCall(const DoorCall& call) {
  BbsCaller caller;
  caller.realName = TrimmedText(call.callerName);
  caller.name = TrimmedText(call.gameAlias).empty() ? caller.realName : TrimmedText(call.gameAlias);
  caller.graphics = TerminalModeOf(call.graphicsMode);
  caller.minutesLeft = WholeValue(call.minutesLeft);
  // A DoorCall carries no socket handle, so this path yields only a local or a streams caller. The
  // node stays unset for ReadBbsDropFile to fill in.
  caller.line = WholeValue(call.comPort) == 0 ? CallerLineKind::kLocal : CallerLineKind::kStreams;
  caller.baudText = call.baudText;
  return caller;
}

}  // namespace

bool IsDoor32SysName(const std::string& path) {
  return UpperText(BaseName(path)) == "DOOR32.SYS";
}

BbsCaller ReadDoor32Sys(const std::vector<std::string>& lines, const std::string& path) {
  if (lines.size() < kDoor32Lines) TooShort(path, lines.size(), kDoor32Lines);
  BbsCaller caller;
  switch (WholeValue(lines[0])) {
    case 0:
      caller.line = CallerLineKind::kLocal;
      break;
    case 2: {
      std::optional<int> handle = Count(lines[1]);
      if (!handle) throw FileError("read", path, 0, "line 2 holds no socket handle");
      caller.line = CallerLineKind::kSocket;
      caller.socketHandle = *handle;
      break;
    }
    default:
      caller.line = CallerLineKind::kStreams;
      break;
  }
  caller.baudText = TrimmedText(lines[2]);
  caller.realName = TrimmedText(lines[5]);
  caller.name = TrimmedText(lines[6]).empty() ? caller.realName : TrimmedText(lines[6]);
  caller.minutesLeft = WholeValue(lines[8]);
  caller.graphics = Door32Emulation(lines[9]);
  ReadNodeLine(lines, kDoor32Lines, path, caller);
  return caller;
}

BbsCaller ReadBbsDropFile(const std::string& path) {
  std::optional<std::string> real = FindSingleEntry(path);
  if (!real) throw FileError("open", path, ENOENT);
  if (IsDoor32SysName(path)) return ReadDoor32Sys(ReadFirstTextLines(*real, kDoor32Lines), path);

  const std::string name = UpperText(BaseName(path));
  const DropFileKind* kind = DropFileKindOf(name);
  if (!kind) throw FileError("read", path, 0, "not a drop file type this door knows");
  DoorCall call;
  if (kind->lineCount == 0) {  // a record
    ReadPcboardRecord(ReadLeadingBytes(*real, pcboard_layout::kSize), call);
    BbsCaller caller = FromDoorCall(call);
    caller.noNode = path + " carries no node";
    return caller;
  }
  // The lines the type reads, and a longer form's alias when it is there.
  const std::vector<std::string> lines =
      ReadFirstTextLines(*real, std::max(kind->lineCount, kind->aliasLine));
  if (lines.size() < kind->lineCount) TooShort(path, lines.size(), kind->lineCount);
  ReadDropFileLines(kind->type, lines, call);
  BbsCaller caller = FromDoorCall(call);
  if (kind->nodeLine > 0) {
    ReadNodeLine(lines, kind->nodeLine, path, caller);
  } else if (kind->nodeOfName) {
    caller.node = kind->nodeOfName(name);
    if (!caller.node) caller.noNode = "the name " + BaseName(path) + " names no node";
  } else {
    caller.noNode = path + " carries no node";
  }
  if (kind->aliasLine > 0 && lines.size() >= kind->aliasLine &&
      !TrimmedText(lines[kind->aliasLine - 1]).empty())
    caller.name = TrimmedText(lines[kind->aliasLine - 1]);
  return caller;
}
