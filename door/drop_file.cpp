/*
 * Turns the command line into the caller and line facts of a DoorCall. TakeDropFile drives the
 * work: it upper-cases the path, has FindSingleEntry locate the real file, and picks a type from
 * the path's text alone. Type 7 then goes to the fixed-column record reader and the other types to
 * the line reader, which fetches numbered lines. Both readers write straight into the DoorCall
 * passed in, and nothing is kept between calls.
 */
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

std::string Line(const std::vector<std::string>& lines, size_t number) {
  return lines[number - 1];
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

// The tests are case-sensitive and expect the upper-cased path that TakeDropFile passes.
int DropFileType(const std::string& path) {
  int type = -1;
  if (Contains(path, "DORINFO")) type = 1;
  if (Contains(path, "DOOR.SYS")) type = 2;
  // The size test comes first because size() - 8 would wrap around on a shorter path and make
  // compare throw.
  if (path.size() >= 8 && path.compare(path.size() - 8, 8, "INFO.BBS") == 0) type = 3;
  // Must stay after the INFO.BBS test: CALLINFO.BBS matches both, and the later match turns 3 into
  // 4.
  if (Contains(path, "CALLINF")) type = 4;
  if (Contains(path, "SF") && Contains(path, ".DAT")) type = 5;
  if (Contains(path, "CHAIN.TXT")) type = 6;
  if (Contains(path, "PCBOARD")) type = 7;
  if (Contains(path, "DOBBS.BAT")) type = 8;
  if (path.compare(0, 4, "INFO") == 0) type = 9;
  return type;
}

size_t DropFileLineCount(int type) {
  switch (type) {
    case 1:
      return 12;
    case 2:
      return 20;
    case 3:
      return 9;
    case 4:
      return 29;
    case 5:
      return 11;
    case 6:
      return 32;
    case 8:
      return 1;
    case 9:
      return 10;
    default:
      return 0;
  }
}

void ReadDropFileLines(int type, const std::vector<std::string>& lines, DoorCall& call) {
  switch (type) {
    case 1:
      call.comPort = LastCharacter(Line(lines, 4));
      call.baudText = Line(lines, 5);
      call.callerName = Line(lines, 7) + " " + Line(lines, 8);
      call.graphicsMode = Line(lines, 10);
      call.minutesLeft = Line(lines, 12);
      break;
    case 2:
      // The port is the fourth character, so "COM1:" gives "1"; a shorter line gives an empty
      // port.
      call.comPort = Line(lines, 1).size() >= 4 ? Line(lines, 1).substr(3, 1) : "";
      call.baudText = Line(lines, 2) + " Baud";
      call.callerName = Line(lines, 10);
      call.minutesLeft = Line(lines, 19);
      call.graphicsMode = Line(lines, 20) == "GR" || Line(lines, 20) == "RIP" ? "1" : "";
      break;
    case 3:
      call.callerName = Line(lines, 1);
      call.baudText = Line(lines, 2);
      call.comPort = Line(lines, 3);
      if (Line(lines, 5) == "TRUE") call.comPort = "0";
      call.minutesLeft = Line(lines, 7);
      call.graphicsMode = Line(lines, 8) == "TRUE" ? "1" : "";
      break;
    case 4: {
      call.callerName = Line(lines, 1);
      // Any other speed code is shown as the number it is (38400, not a
      // 16-bit overflow).
      int32_t speed = RoundToInt32(TextValue(Line(lines, 2)));
      // The codes do not rise with the speed: 3 is 9600 and 4 is 2400.
      switch (speed) {
        case 1:
          call.baudText = "300 Baud";
          break;
        case 2:
          call.baudText = "1200 Baud";
          break;
        case 3:
          call.baudText = "9600 Baud";
          break;
        case 4:
          call.baudText = "2400 Baud";
          break;
        default:
          call.baudText = IntText(speed);
          break;
      }
      call.minutesLeft = Line(lines, 5);
      call.graphicsMode = Line(lines, 6) == "MONO" ? "" : "1";
      call.comPort = LastCharacter(Line(lines, 29));
      if (Line(lines, 28) == "LOCAL") call.comPort = "0";
      break;
    }
    case 5:
      call.callerName = Line(lines, 2);
      call.baudText = Line(lines, 5) + " Baud";
      call.comPort = Line(lines, 6);
      call.minutesLeft = Line(lines, 7);
      call.graphicsMode = Line(lines, 10) == "TRUE" ? "1" : "";
      break;
    case 6: {
      call.gameAlias = Line(lines, 2);
      call.callerName = Line(lines, 3);
      call.graphicsMode = Line(lines, 14);
      int32_t seconds = RoundToInt32(TextValue(Line(lines, 16)));
      // Seconds become whole minutes rounded down: 3599 gives 59. Floor also takes -30 to -1,
      // where integer division would give 0.
      call.minutesLeft = IntText(static_cast<int64_t>(std::floor(seconds / 60.0)));
      call.baudText = Line(lines, 20);
      call.comPort = Line(lines, 21);
      break;
    }
    case 8: {
      // Words 2 and 3 are the speed and the port. Two blanks in a row make an empty word, which
      // shifts the later ones along.
      std::vector<std::string> words = SplitWords(Line(lines, 1), 3, ' ');
      call.baudText = words.size() >= 2 ? words[1] : "";
      call.comPort = words.size() >= 3 ? words[2] : "";
      call.callerName = "Unknown";
      call.callerLocation = "";
      call.graphicsMode = "1";
      call.minutesLeft = "180";
      break;
    }
    case 9:
      call.graphicsMode = TextValue(Line(lines, 2)) > 1 ? "1" : "0";
      call.minutesLeft = Line(lines, 5);
      call.gameAlias = Line(lines, 6);
      call.callerName = Line(lines, 7) + " " + Line(lines, 8);
      call.comPort = LastCharacter(Line(lines, 9));
      call.baudText = Line(lines, 10);
      break;
    default:
      break;
  }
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
