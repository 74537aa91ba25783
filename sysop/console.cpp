#include "sysop/console.h"

#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/write_all.h"

namespace {

constexpr int kEscape = 27;
constexpr int kSequenceWaitMs = 50;  // the rest of a terminal sequence follows within this
constexpr size_t kMaxEntry = 255;

// The terminal mode to restore from a signal handler, which can reach no
// Console; set only while the keyboard is in raw mode.
termios restoreMode;
volatile sig_atomic_t restoreNeeded = 0;

void RestoreOnSignal(int signalNumber) {
  if (restoreNeeded) tcsetattr(STDIN_FILENO, TCSANOW, &restoreMode);
  const char reset[] = "\x1b[0m\r\n";
  ssize_t ignored = write(STDOUT_FILENO, reset, sizeof reset - 1);
  (void)ignored;
  signal(signalNumber, SIG_DFL);
  raise(signalNumber);
}

// PC colour order to ANSI colour order.
constexpr int kAnsiColor[8] = {0, 4, 2, 6, 1, 5, 3, 7};

}  // namespace

Console::Console() {
  keyboardIsTerminal_ = isatty(STDIN_FILENO) && tcgetattr(STDIN_FILENO, &savedMode_) == 0;
  if (!keyboardIsTerminal_) return;
  restoreMode = savedMode_;
  restoreNeeded = 1;
  for (int s : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) {
    // A signal the utility was started with ignored stays ignored.
    if (signal(s, RestoreOnSignal) == SIG_IGN) signal(s, SIG_IGN);
  }
  termios raw = savedMode_;
  raw.c_lflag &= ~static_cast<tcflag_t>(ICANON | ECHO | IEXTEN);
  raw.c_iflag &= ~static_cast<tcflag_t>(ICRNL | INLCR | IXON);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  raw.c_cc[VSUSP] = _POSIX_VDISABLE;  // a stopped utility would leave the keyboard raw
  tcsetattr(STDIN_FILENO, TCSANOW, &raw);
}

Console::~Console() {
  out_ += "\x1b[0m";
  if (!atLineStart_) out_ += "\r\n";
  Flush();
  if (keyboardIsTerminal_) {
    tcsetattr(STDIN_FILENO, TCSANOW, &savedMode_);
    restoreNeeded = 0;
  }
}

void Console::Write(std::string_view text) {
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
  out_ += color >= 8 ? "\x1b[1;3" : "\x1b[0;3";
  out_ += static_cast<char>('0' + kAnsiColor[color & 7]);
  out_ += 'm';
}

void Console::Locate(int row, int column) {
  out_ += "\x1b[" + IntText(row) + ";" + IntText(column) + "H";
  atLineStart_ = column == 1;
}

void Console::ClearScreen() {
  out_ += "\x1b[0m\x1b[2J\x1b[H";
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
  for (;;) {
    pollfd p{STDIN_FILENO, POLLIN, 0};
    int ready = poll(&p, 1, timeoutMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready == 0) return -1;
    unsigned char b;
    ssize_t n = read(STDIN_FILENO, &b, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      std::fputs("quillby: the keyboard input has ended\n", stderr);
      throw UtilityEnd{1};
    }
    return b;
  }
}

// The next byte, with a LF or NUL right after a CR dropped: Enter may arrive
// as CR, LF, CR LF or CR NUL.
int Console::NextByte() {
  if (pushedBack_ >= 0) {
    int b = pushedBack_;
    pushedBack_ = -1;
    return b;
  }
  for (;;) {
    int b = ReadByte(-1);
    bool dropped = lastWasCr_ && (b == '\n' || b == 0);
    lastWasCr_ = b == '\r';
    if (!dropped) return b;
  }
}

std::string Console::ReadKey() {
  Flush();
  int b = NextByte();
  if (b != kEscape) return std::string(1, static_cast<char>(b));
  int next = ReadByte(kSequenceWaitMs);
  if (next == '[' || next == 'O') {
    // Swallow the sequence up to its final byte so that none of it is taken
    // for a menu key.
    int c = ReadByte(kSequenceWaitMs);
    while (next == '[' && c >= 0x20 && c < 0x40) c = ReadByte(kSequenceWaitMs);
    return std::string(1, '\0');
  }
  if (next >= 0) {
    pushedBack_ = next;
    lastWasCr_ = next == '\r';
  }
  return std::string(1, static_cast<char>(kEscape));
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
    size_t first = entry.find_first_not_of(' ');
    entry = first == std::string::npos
                ? std::string()
                : entry.substr(first, entry.find_last_not_of(' ') - first + 1);
    if (entry.find(',') == std::string::npos) return entry;
    console.WriteLine("Redo from start");
  }
}

void FieldEntry(Console& console, int row, std::string& text) {
  console.Locate(row, 19);
  console.WriteLine(std::string(50, ' '));
  console.Locate(row, 19);
  text = LineInput(console, "");
}
