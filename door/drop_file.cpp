#include "door/drop_file.h"

#include <cmath>

#include "door/fexist.h"
#include "door/text_helpers.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/layouts.h"

namespace {

namespace P = pcboard_layout;

bool Contains(const std::string& text, const char* part) {
  return text.find(part) != std::string::npos;
}

std::string LastCharacter(const std::string& text) {
  return text.empty() ? std::string() : text.substr(text.size() - 1);
}

std::string WithoutTrailingBlanks(std::string text) {
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

using Lines = std::vector<std::string>;

const std::string& Line(const Lines& lines, size_t number) {
  return lines[number - 1];
}

// The conversions most facts take.
std::string AsIs(const Lines& lines, size_t line) {
  return Line(lines, line);
}
std::string LastOfLine(const Lines& lines, size_t line) {
  return LastCharacter(Line(lines, line));
}
std::string WithBaud(const Lines& lines, size_t line) {
  return Line(lines, line) + " Baud";
}
// A first name on the line and the last name on the next.
std::string NameAndNext(const Lines& lines, size_t line) {
  return Line(lines, line) + " " + Line(lines, line + 1);
}
std::string TrueIsColour(const Lines& lines, size_t line) {
  return Line(lines, line) == "TRUE" ? "1" : "";
}

// CALLINFO.BBS's speed codes; any other code is shown as the number it is
// (38400, not a 16-bit overflow).
std::string CallinfoSpeed(const Lines& lines, size_t line) {
  const int32_t speed = RoundToInt32(TextValue(Line(lines, line)));
  switch (speed) {
    case 1:
      return "300 Baud";
    case 2:
      return "1200 Baud";
    case 3:
      return "9600 Baud";
    case 4:
      return "2400 Baud";
    default:
      return IntText(speed);
  }
}

// DOBBS.BAT's one line: the command, the speed and the port.
std::string DobbsWord(const Lines& lines, size_t word) {
  std::vector<std::string> words = SplitWords(Line(lines, 1), 3, ' ');
  return words.size() > word ? words[word] : "";
}

// The digit after DORINFO in the file's name (DORINFO3.DEF is node 3; 0 is
// no node).
std::optional<int> DorinfoNode(const std::string& upperName) {
  size_t at = upperName.find("DORINFO");
  if (at == std::string::npos || at + 7 >= upperName.size()) return std::nullopt;
  char digit = upperName[at + 7];
  if (digit < '1' || digit > '9') return std::nullopt;
  return digit - '0';
}

using C = DoorCall;

}  // namespace

const std::vector<DropFileKind>& DropFileKinds() {
  static const std::vector<DropFileKind> kinds = {
      {1,
       "DORINFOn.DEF",
       [](const std::string& path) { return Contains(path, "DORINFO"); },
       12,
       {{&C::comPort, 4, LastOfLine},
        {&C::baudText, 5, AsIs},
        {&C::callerName, 7, NameAndNext},
        {&C::graphicsMode, 10, AsIs},
        {&C::minutesLeft, 12, AsIs}},
       0,
       0,
       DorinfoNode},
      {2,
       "DOOR.SYS",
       [](const std::string& path) { return Contains(path, "DOOR.SYS"); },
       20,
       {{&C::comPort, 1,
         [](const Lines& l, size_t n) {
           return Line(l, n).size() >= 4 ? Line(l, n).substr(3, 1) : std::string();
         }},
        {&C::baudText, 2, WithBaud},
        {&C::callerName, 10, AsIs},
        {&C::minutesLeft, 19, AsIs},
        {&C::graphicsMode, 20,
         [](const Lines& l, size_t n) {
           return Line(l, n) == "GR" || Line(l, n) == "RIP" ? std::string("1") : std::string();
         }}},
       4,
       36},
      {3,
       "INFO.BBS",
       [](const std::string& path) {
         return path.size() >= 8 && path.compare(path.size() - 8, 8, "INFO.BBS") == 0;
       },
       9,
       {{&C::callerName, 1, AsIs},
        {&C::baudText, 2, AsIs},
        // Line 5 TRUE: the local console.
        {&C::comPort, 3,
         [](const Lines& l, size_t n) { return Line(l, 5) == "TRUE" ? "0" : Line(l, n); }},
        {&C::minutesLeft, 7, AsIs},
        {&C::graphicsMode, 8, TrueIsColour}}},
      {4,
       "CALLINFO.BBS",
       [](const std::string& path) { return Contains(path, "CALLINF"); },
       29,
       {{&C::callerName, 1, AsIs},
        {&C::baudText, 2, CallinfoSpeed},
        {&C::minutesLeft, 5, AsIs},
        {&C::graphicsMode, 6,
         [](const Lines& l, size_t n) { return Line(l, n) == "MONO" ? "" : std::string("1"); }},
        // Line 28 LOCAL: the local console.
        {&C::comPort, 29,
         [](const Lines& l, size_t n) {
           return Line(l, 28) == "LOCAL" ? std::string("0") : LastCharacter(Line(l, n));
         }}}},
      {5,
       "SFDOORS.DAT",
       [](const std::string& path) { return Contains(path, "SF") && Contains(path, ".DAT"); },
       11,
       {{&C::callerName, 2, AsIs},
        {&C::baudText, 5, WithBaud},
        {&C::comPort, 6, AsIs},
        {&C::minutesLeft, 7, AsIs},
        {&C::graphicsMode, 10, TrueIsColour}}},
      // Line 32 is WWIV's network system number: no node, but a file of the
      // type has it.
      {6,
       "CHAIN.TXT",
       [](const std::string& path) { return Contains(path, "CHAIN.TXT"); },
       32,
       {{&C::gameAlias, 2, AsIs},
        {&C::callerName, 3, AsIs},
        {&C::graphicsMode, 14, AsIs},
        // Seconds left, in whole minutes.
        {&C::minutesLeft, 16,
         [](const Lines& l, size_t n) {
           const int32_t seconds = RoundToInt32(TextValue(Line(l, n)));
           return IntText(static_cast<int64_t>(std::floor(seconds / 60.0)));
         }},
        {&C::baudText, 20, AsIs},
        {&C::comPort, 21, AsIs}}},
      {7, "PCBOARD.SYS", [](const std::string& path) { return Contains(path, "PCBOARD"); }, 0, {}},
      {8,
       "DOBBS.BAT",
       [](const std::string& path) { return Contains(path, "DOBBS.BAT"); },
       1,
       {{&C::baudText, 1, [](const Lines& l, size_t) { return DobbsWord(l, 1); }},
        {&C::comPort, 1, [](const Lines& l, size_t) { return DobbsWord(l, 2); }},
        {&C::callerName, 0, [](const Lines&, size_t) { return std::string("Unknown"); }},
        {&C::callerLocation, 0, [](const Lines&, size_t) { return std::string(); }},
        {&C::graphicsMode, 0, [](const Lines&, size_t) { return std::string("1"); }},
        {&C::minutesLeft, 0, [](const Lines&, size_t) { return std::string("180"); }}}},
      {9,
       "INFO.n",
       [](const std::string& path) { return path.compare(0, 4, "INFO") == 0; },
       10,
       {{&C::graphicsMode, 2,
         [](const Lines& l, size_t n) {
           return std::string(TextValue(Line(l, n)) > 1 ? "1" : "0");
         }},
        {&C::minutesLeft, 5, AsIs},
        {&C::gameAlias, 6, AsIs},
        {&C::callerName, 7, NameAndNext},
        {&C::comPort, 9, LastOfLine},
        {&C::baudText, 10, AsIs}}},
  };
  return kinds;
}

const DropFileKind* DropFileKindOf(const std::string& path) {
  const DropFileKind* kind = nullptr;
  for (const DropFileKind& each : DropFileKinds())
    if (each.recognises(path)) kind = &each;
  return kind;
}

namespace {

const DropFileKind* KindOfType(int type) {
  for (const DropFileKind& kind : DropFileKinds())
    if (kind.type == type) return &kind;
  return nullptr;
}

}  // namespace

std::string CommandLineText(int argc, char** argv) {
  std::string text;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) text += ' ';
    text += argv[i];
  }
  return text;
}

int DropFileType(const std::string& path) {
  const DropFileKind* kind = DropFileKindOf(path);
  return kind ? kind->type : -1;
}

size_t DropFileLineCount(int type) {
  const DropFileKind* kind = KindOfType(type);
  return kind ? kind->lineCount : 0;
}

void ReadDropFileLines(int type, const std::vector<std::string>& lines, DoorCall& call) {
  const DropFileKind* kind = KindOfType(type);
  if (!kind) return;
  for (const DropFileFact& fact : kind->facts) call.*fact.member = fact.convert(lines, fact.line);
}

// The layout's columns count from 1, hence each "- 1". The record must hold P::kSize bytes.
void ReadPcboardRecord(const std::string& record, DoorCall& call) {
  call.graphicsMode = record[P::kGraphics - 1] == 'Y' ? "1" : "";
  call.baudText = WithoutTrailingBlanks(record.substr(P::kBaud - 1, P::kBaudLength));
  call.callerName = WithoutTrailingBlanks(record.substr(P::kName - 1, P::kNameLength));
  // The minutes are one raw byte, not digits; the unsigned cast makes 200 read as 200 and not as
  // -56.
  call.minutesLeft = IntText(static_cast<unsigned char>(record[P::kMinutes - 1]));
  call.comPort = record.substr(P::kPort - 1, 1);
}

bool TakeDropFile(const std::string& commandLine, DoorCall& call) {
  size_t start = commandLine.find_first_not_of(' ');
  // Clears facts left from an earlier call, so a failed intake leaves just the path and type -1.
  call = DoorCall{};
  call.dropFilePath = UpperText(start == std::string::npos ? "" : commandLine.substr(start));
  call.dropFileType = -1;
  // A blank command line is no failure: the session runs on these fixed facts as type 0, and no
  // file is read.
  if (call.dropFilePath.empty()) {
    call.dropFilePath = "No file Name";
    call.dropFileType = 0;
    call.callerName = "Unknown";
    call.callerLocation = "Nowhere";
    call.baudText = "0 BAUD,N,8,1";
    call.comPort = "0";
    call.graphicsMode = "1";
    call.minutesLeft = "20";
    return true;
  }
  std::optional<std::string> real = FindSingleEntry(call.dropFilePath);
  if (!real) return false;
  // The type comes from the path as given, not from the entry found: DOOR.* may find DOOR.SYS but
  // is still refused.
  int type = DropFileType(call.dropFilePath);
  if (type < 0) return false;
  if (type == 7) {
    ReadPcboardRecord(ReadLeadingBytes(*real, P::kSize), call);
  } else {
    ReadDropFileLines(type, ReadTextLines(*real, DropFileLineCount(type)), call);
  }
  // Set only after the reading succeeds, so a FileError thrown on the way leaves the type at -1.
  call.dropFileType = static_cast<int16_t>(type);
  return true;
}

std::string IntakeFailureMessage(const DoorCall& call) {
  return "ERROR: " + call.dropFilePath + " not found or BBS type not recognized.";
}
