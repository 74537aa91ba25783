// Drop files as a BBS, or a careless one, may leave them: the intake reads
// the fuzzer's bytes as a real file of each of the nine types, and the
// host's door mode reads them and DOOR32.SYS.
#include <cstdint>
#include <string>

#include "door/bbs_drop_file.h"
#include "door/door_call.h"
#include "door/drop_file.h"
#include "fuzz/support.h"
#include "platform/file_error.h"
#include "platform/text_file.h"
#include "shared/layouts.h"

namespace {

// A file name each type is recognised by, relative as a BBS passes it.
struct TypeName {
  int type;
  const char* name;
};
constexpr TypeName kTypeNames[] = {
    {1, "DORINFO1.DEF"}, {2, "DOOR.SYS"},    {3, "./INFO.BBS"},  {4, "CALLINFO.BBS"},
    {5, "SFDOORS.DAT"},  {6, "CHAIN.TXT"},   {7, "PCBOARD.SYS"}, {8, "DOBBS.BAT"},
    {9, "INFO.1"},       {10, "door32.sys"},
};
constexpr int kDoor32 = 10;  // read by the host's door mode only, not by the intake

bool IsDecimalText(const std::string& text) {
  size_t i = !text.empty() && text[0] == '-' ? 1 : 0;
  if (i == text.size()) return false;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
  }
  return true;
}

// A fact is taken from the file, so it can never be much longer than it.
bool FactsFitTheFile(const DoorCall& call, size_t fileSize) {
  size_t limit = fileSize + 16;  // the " Baud" suffix, the blank between names
  for (const std::string* fact :
       {&call.callerName, &call.callerLocation, &call.baudText, &call.comPort, &call.graphicsMode,
        &call.minutesLeft, &call.gameAlias}) {
    if (fact->size() > limit) return false;
  }
  return true;
}

void CheckTypeFacts(int type, const DoorCall& call) {
  switch (type) {
    case 2:
      FUZZ_CHECK(call.comPort.size() <= 1);
      FUZZ_CHECK(call.graphicsMode.empty() || call.graphicsMode == "1");
      break;
    case 4:
      FUZZ_CHECK(call.baudText == "300 Baud" || call.baudText == "1200 Baud" ||
                 call.baudText == "9600 Baud" || call.baudText == "2400 Baud" ||
                 IsDecimalText(call.baudText));
      break;
    case 6:
      FUZZ_CHECK(IsDecimalText(call.minutesLeft));
      break;
    case 7:
      FUZZ_CHECK(call.graphicsMode.empty() || call.graphicsMode == "1");
      FUZZ_CHECK(call.baudText.size() <= 5);
      FUZZ_CHECK(call.callerName.size() <= 25);
      FUZZ_CHECK(call.baudText.empty() || call.baudText.back() != ' ');
      FUZZ_CHECK(call.comPort.size() == 1);
      FUZZ_CHECK(IsDecimalText(call.minutesLeft) && std::stoi(call.minutesLeft) <= 255);
      break;
    case 8:
      FUZZ_CHECK(call.callerName == "Unknown" && call.graphicsMode == "1" &&
                 call.minutesLeft == "180");
      break;
    case 9:
      FUZZ_CHECK(call.graphicsMode == "0" || call.graphicsMode == "1");
      break;
    default:
      break;
  }
}

// The host's door mode reads the same files, and DOOR32.SYS besides: what
// it takes, the intake takes too, and its names and node are clean.
void CheckBbsCaller(const TypeName& pick, std::string_view contents, bool taken) {
  BbsCaller caller;
  try {
    InScratchDir relativeNames;
    caller = ReadBbsDropFile(pick.name);
  } catch (const FileError&) {
    FUZZ_CHECK(NoScratchFileOpen());
    return;
  }
  FUZZ_CHECK(NoScratchFileOpen());
  FUZZ_CHECK(pick.type == kDoor32 ? LinesReadable(contents, 11) : taken);
  for (const std::string* name : {&caller.name, &caller.realName}) {
    FUZZ_CHECK(name->empty() || (name->front() != ' ' && name->front() != '\t' &&
                                 name->back() != ' ' && name->back() != '\t'));
  }
  FUZZ_CHECK(!caller.name.empty() || caller.realName.empty());
  FUZZ_CHECK(!caller.node || *caller.node >= 0);
  FUZZ_CHECK(caller.line != CallerLineKind::kSocket || caller.socketHandle >= 0);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const TypeName& pick = kTypeNames[data[0] % std::size(kTypeNames)];
  std::string_view contents = InputText(data + 1, size - 1);
  WriteScratchFile(pick.name, contents);

  if (pick.type == kDoor32) {
    CheckBbsCaller(pick, contents, false);
    return 0;
  }
  DoorCall call;
  bool taken = false;
  try {
    InScratchDir relativeNames;
    taken = TakeDropFile(pick.name, call);
  } catch (const FileError&) {
    taken = false;
  }
  FUZZ_CHECK(NoScratchFileOpen());
  // A file shorter than its type reads, or with a line too long for any drop
  // file, is refused with a file error; every other file is taken.
  bool readable = pick.type == 7 ? contents.size() >= pcboard_layout::kSize
                                 : LinesReadable(contents, DropFileLineCount(pick.type));
  FUZZ_CHECK(taken == readable);
  CheckBbsCaller(pick, contents, taken);
  if (!taken) return 0;
  FUZZ_CHECK(call.dropFileType == pick.type);
  FUZZ_CHECK(FactsFitTheFile(call, contents.size()));
  CheckTypeFacts(pick.type, call);

  // The host player number on line 1 is either a number in range or none.
  if (pick.type == 9) {
    std::optional<int> player = HostPlayerNumber(SplitLines(std::string(contents)).at(0));
    FUZZ_CHECK(!player || (*player >= 0 && *player <= kHighestHostPlayerNumber));
  }
  return 0;
}
