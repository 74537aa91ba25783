/*
 * Drives the local terminal: text and escape sequences collect in one output buffer, and keys are
 * read one at a time through a decoder. ReadKey flushes the buffer before it waits, so a prompt is
 * sent before its answer is read. The console also remembers the colour and whether the cursor is
 * at a line start, to skip repeated colour sequences and to end on a fresh line. The free
 * functions build headings, menu lines and line entry on these calls.
 */
#include "sysop/console.h"

#include <signal.h>
#include <unistd.h>

#include <cstdio>

#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "terminal/pc_colours.h"

namespace {

constexpr int kSequenceWaitMs = 50;  // the rest of a terminal sequence follows within this
constexpr size_t kMaxEntry = 255;

}  // namespace

Console::Console()
    : keyboard_(STDIN_FILENO, RawModePolicy{true, true, false}, "\x1b[0m\r\n", STDOUT_FILENO) {
  // Ctrl-C, a hang-up or a kill puts the keyboard back before the utility ends.
  if (keyboard_.IsTerminal()) RestoreTerminalsOnSignals({SIGINT, SIGTERM, SIGHUP, SIGQUIT});
}

Console::~Console() {
  // Members are destroyed after this body, so the colour reset and line end are written before
  // keyboard_ goes.
  out_ += "\x1b[0m";
  if (!atLineStart_) out_ += "\r\n";
  Flush();
}

void Console::Write(std::string_view text) {
  // back() below needs at least one character, and empty text leaves the line state as it was.
  if (text.empty()) return;
  out_ += text;
  atLineStart_ = text.back() == '\n';
}

void Console::WriteLine(std::string_view text) {
  out_ += text;
  out_ += "\r\n";
  atLineStart_ = true;
}

void Console::SetColor(int color) {
  if (color == color_) return;
  color_ = color;
  out_ += ForegroundSgr(color);
}

void Console::Locate(int row, int column) {
  out_ += "\x1b[" + IntText(row) + ";" + IntText(column) + "H";
  atLineStart_ = column == 1;
}

void Console::ClearScreen() {
  out_ += "\x1b[0m\x1b[2J\x1b[H";
  // The reset sequence returns the terminal to its default colours, recorded here as 7, so a
  // SetColor(7) straight afterwards sends nothing.
  color_ = 7;
  atLineStart_ = true;
}

void Console::Flush() {
  WriteAll(STDOUT_FILENO, out_);  // a screen that is gone leaves nothing useful to do
  out_.clear();
}

// One byte from the keyboard, -1 when none came within `timeoutMs` (-1 waits
// for as long as it takes). The end of the keyboard's input ends the utility.
int Console::ReadByte(int timeoutMs) {
  const int b = ReadKeyboardByte(STDIN_FILENO, timeoutMs);
  if (b == kKeyboardEnded) {
    std::fputs("quillby: the keyboard input has ended\n", stderr);
    throw UtilityEnd{1};
  }
  return b;
}

std::string Console::ReadKey() {
  Flush();
  Key key;
  while (!keys_.Take(key)) {
    // With nothing pending this waits without limit. Once the decoder holds part of a sequence it
    // waits 50 ms at a time, and a timeout is reported through Quiet(), so that a lone Escape can
    // be told from the start of an arrow key.
    int b = ReadByte(keys_.Waiting() ? kSequenceWaitMs : -1);
    if (b < 0)
      keys_.Quiet();
    else
      keys_.Feed(static_cast<unsigned char>(b));
  }
  switch (key.kind) {
    case Key::Kind::kChar:
      return std::string(1, static_cast<char>(key.code));
    case Key::Kind::kEscape:
      return "\x1b";
    default:
      // The result is one zero character, not an empty string, so LineInput can read key[0]; it
      // then ignores the key as a code below 32.
      return std::string(1, '\0');
  }
}

bool IsKey(const std::string& key, char letter) {
  return SameIgnoringCase(key, std::string_view(&letter, 1));
}

void UtilityHeader(Console& console, std::string_view subtitle) {
  console.ClearScreen();
  console.SetColor(15);
  console.Write("Ember Wyvern Casino");
  console.SetColor(2);
  console.Write(subtitle);
  console.SetColor(1);
  console.WriteLine("");
  console.WriteLine("-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-");
  console.WriteLine("");
}

void MenuLine(Console& console, std::string_view key, std::string_view text) {
  console.SetColor(2);
  console.Write("(");
  console.SetColor(5);
  console.Write(key);
  console.SetColor(2);
  console.Write(")");
  console.WriteLine(text);
}

std::string WaitKey(Console& console) {
  return console.ReadKey();
}

std::string LineInput(Console& console, std::string_view prompt) {
  for (;;) {
    console.Write(prompt);
    std::string entry;
    for (;;) {
      std::string key = console.ReadKey();
      unsigned char c = static_cast<unsigned char>(key[0]);
      if (c == '\r' || c == '\n') break;
      // Terminals send either 8 or 127 for Backspace. "\b \b" steps back, blanks the character and
      // steps back again; with an empty entry nothing is written, so the prompt stays intact.
      if (c == 8 || c == 127) {
        if (!entry.empty()) {
          entry.pop_back();
          console.Write("\b \b");
        }
      } else if (c >= 32 && c < 127 && entry.size() < kMaxEntry) {
        entry += key;
        console.Write(key);
      }
    }
    console.WriteLine("");
    entry = TrimmedText(entry, " ");
    if (entry.find(',') == std::string::npos) return entry;
    console.WriteLine("Redo from start");
  }
}

void FieldEntry(Console& console, int row, std::string& text) {
  console.Locate(row, 19);
  console.WriteLine(std::string(50, ' '));
  // WriteLine has moved the cursor to the next row, so it must be put back before the entry is
  // read.
  console.Locate(row, 19);
  text = LineInput(console, "");
}
