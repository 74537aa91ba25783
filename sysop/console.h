// The sysop utility's local console: PC colours as ANSI, one key at a time
// without echo, and line input. Output is buffered and flushed whenever the
// utility waits for the keyboard and when it ends.
#pragma once

#include <string>
#include <string_view>

#include "terminal/keys.h"
#include "terminal/raw_mode.h"

// Thrown to end the utility; main catches it and returns exitCode, so every
// open file is closed and the terminal restored on the way out.
struct UtilityEnd {
  int exitCode = 0;
};

class Console {
 public:
  // Puts a terminal keyboard into key-at-a-time mode without echo, with
  // Ctrl-C still ending the utility as the sysop expects of a Linux tool;
  // plain byte reads when standard input is not a terminal.
  Console();
  // Restores the colours and the terminal.
  ~Console();
  Console(const Console&) = delete;
  Console& operator=(const Console&) = delete;

  void Write(std::string_view text);
  void WriteLine(std::string_view text);
  // PC colour number 0-15 on the current background.
  void SetColor(int color);
  void Locate(int row, int column);
  void ClearScreen();
  bool AtLineStart() const { return atLineStart_; }
  void Flush();

  // The next key: one character (Enter is "\r"); a lone Escape is "\x1b",
  // and a terminal sequence (arrow or function key) is "\0", which no menu
  // accepts.
  std::string ReadKey();

 private:
  int ReadByte(int timeoutMs);

  std::string out_;
  int color_ = -1;  // unknown until the first SetColor
  bool atLineStart_ = true;
  RawMode keyboard_;
  KeyDecoder keys_;
};

// True when the key is the given letter or digit, in either case.
bool IsKey(const std::string& key, char letter);

// Clears the screen and writes the utility's heading with `subtitle`; the
// next output is on row 4.
void UtilityHeader(Console& console, std::string_view subtitle);
// "(" key ")" text in the menu colours, and a line end.
void MenuLine(Console& console, std::string_view key, std::string_view text);
// Waits for one key and returns it; nothing is echoed.
std::string WaitKey(Console& console);
// Writes `prompt` and reads one line with echo, leading and trailing blanks
// dropped. An entry with a comma is not a single value: it is refused with
// "Redo from start" and asked for again.
std::string LineInput(Console& console, std::string_view prompt);
// Blanks the field at `row` from column 19 and reads a new value into `text`.
void FieldEntry(Console& console, int row, std::string& text);
