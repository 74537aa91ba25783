#include "host/host_game.h"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "command/command.h"
#include "host/host_log.h"
#include "kit/session_end.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "platform/write_all.h"
#include "shared/colour_codes.h"
#include "shared/file_names.h"
#include "shared/host_player.h"
#include "terminal/keys.h"
#include "terminal/raw_mode.h"

namespace {

constexpr size_t kInfoTimeLine = 5;  // minutes left, from 1

struct DemoCharacter {
  const char* name;
  int16_t level;
  int32_t goldInHand;
  int32_t goldInBank;
  int16_t passThrough;
  int8_t extraByte;
};

// The host game's day marker of the demo: any change starts a new casino day.
constexpr uint16_t kDemoDay = 1207;

const DemoCharacter kDemoCharacters[] = {
    {"Sir Roderick", 5, 1500, 3000, 11, 3},
    {"`@Morgana`2 the Red", 12, 25000, 120000, -4, -1},
    {"Tobble", 1, 50, 0, 0, 0},
    {"`9Aldric", 20, 250000, 1000000, 300, 42},
};

// A record whose other bytes are not zero, as a real host's would be: the
// casino must carry them through untouched.
HostPlayerRecord DemoRecord(const DemoCharacter& c, int index) {
  Bytes bytes(host_player_layout::kSize);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + index * 31 + 1);
  HostPlayerRecord record(bytes);
  record.setHostName(c.name);
  record.setLevel(c.level);
  record.setGoldInHand(c.goldInHand);
  record.setGoldInBank(c.goldInBank);
  record.setPassThrough(c.passThrough);
  record.setExtraByte(c.extraByte);
  record.setDayMarker(kDemoDay);
  return record;
}

// The caller's screen: collected and sent whole whenever the host waits.
class Screen {
 public:
  void Print(const std::string& text) { pending_ += text; }
  void Line(const std::string& text = "") { pending_ += text + "\r\n"; }
  void Flush() {
    WriteAll(STDOUT_FILENO, pending_);  // a caller who has gone has nothing more to see
    pending_.clear();
  }

 private:
  std::string pending_;
};

// The caller's keys. The host's policy: key at a time without echo while it
// waits on its menu, Ctrl-C left to signal (the host is no door), and the
// terminal in its normal mode while a module runs. Bytes are read one at a
// time, so that nothing after the key the host needs is taken from the
// caller's input; a cursor or function key is one key that picks nothing.
class Keyboard {
 public:
  Keyboard() : raw_(STDIN_FILENO, RawModePolicy{true, true, false}) {
    if (raw_.IsTerminal()) {
      RestoreTerminalsOnSignals({SIGINT, SIGTERM, SIGHUP});
      RestoreTerminalsOnFatalSignals();
    }
  }

  // The next character key; false at the end of the input.
  bool ReadKey(char& key) {
    Key decoded;
    for (;;) {
      while (keys_.Take(decoded)) {
        if (decoded.kind != Key::Kind::kChar) continue;
        key = static_cast<char>(decoded.code);
        return true;
      }
      int b = ReadKeyboardByte(STDIN_FILENO, keys_.Waiting() ? kSequenceWaitMs : -1);
      if (b == kKeyboardEnded) return false;
      if (b == kNoKeyboardByte)
        keys_.Quiet();
      else
        keys_.Feed(static_cast<unsigned char>(b));
    }
  }

  RawMode& raw() { return raw_; }

 private:
  static constexpr int kSequenceWaitMs = 50;

  RawMode raw_;
  KeyDecoder keys_;
};

}  // namespace

void SetUpHostGame(const std::string& dir) {
  if (mkdir(dir.c_str(), 0755) != 0 && errno != EEXIST) throw FileError("create", dir, errno);
  RecordFile players(JoinPath(dir, kHostPlayerFile), host_player_layout::kSize);
  int index = 0;
  for (const DemoCharacter& c : kDemoCharacters) {
    players.Write(index, DemoRecord(c, index).bytes());
    ++index;
  }
  WriteTextLines(JoinPath(dir, kNewsLogFile),
                 {"`2The town of Wyrmhold wakes to another day.", "`8-`7=`8-`7=`8-`7=`8-`7=`8-"});
  WriteTextLines(JoinPath(dir, kAddOnListFile), {});
}

HostPlayerRecord ReadPlayer(const HostGame& game) {
  RecordFile players(JoinPath(game.hostDir, kHostPlayerFile), host_player_layout::kSize,
                     RecordFile::Open::ExistingOnly);
  return HostPlayerRecord(players.Read(game.playerNumber));
}

std::string InfoFileName(const HostGame& game) {
  return "INFO." + IntText(game.nodeNumber);
}

std::vector<std::string> InfoFileLines(const HostGame& game, const HostPlayerRecord& record) {
  return {
      IntText(game.playerNumber),     // the caller's record in player.dat
      game.graphicsLine,              // above 1: colour
      IntText(game.nodeNumber),       // the node
      "0",                            // not in chat
      IntText(game.minutesLeft),      // the caller's minutes left
      record.hostName(),              // the character's name, colour codes and all
      game.callerFirstName,           // the caller's name on the BBS
      game.callerLastName,            //   in two lines
      "COM" + IntText(game.comPort),  // COM0 is the local console
      game.baudText,                  // the line's speed
      "80",                           // screen columns
      "25",                           // screen rows
      "WYRM",                         // the game's short name
      "1",                            // the INFO file's own version
  };
}

std::string AddOnListText(const std::vector<AddOnEntry>& entries, const std::string& leaveText) {
  std::string text = "\r\n" + HostColourText("`%Wyrmhold `8- `7Other Places") + "\r\n\r\n";
  for (size_t i = 0; i < entries.size(); ++i)
    text += HostColourText("  `2(`5" + IntText(static_cast<int64_t>(i) + 1) + "`2) ") +
            HostColourText(entries[i].menuText) + "\r\n";
  text += HostColourText("  `2(`5Q`2) " + leaveText) + "\r\n\r\n";
  return text + HostColourText("`2Your choice: ") + "\x1b[0m";
}

uint64_t NewsLogSize(const HostGame& game) {
  return FileSizeOf(JoinPath(game.hostDir, kNewsLogFile));
}

std::optional<std::string> InfoMinutesLine(const HostGame& game) {
  std::vector<std::string> info =
      ReadFirstTextLines(JoinPath(game.hostDir, InfoFileName(game)), kInfoTimeLine);
  if (info.size() < kInfoTimeLine) return std::nullopt;
  return info[kInfoTimeLine - 1];
}

std::string ReturnText(const HostGame& game, const std::optional<std::string>& minutesLine,
                       uint64_t newsSizeBefore) {
  HostPlayerRecord record = ReadPlayer(game);
  std::vector<std::string> news =
      ReadTextLinesFrom(JoinPath(game.hostDir, kNewsLogFile), newsSizeBefore);
  // The host redraws its own screen over what the module left.
  std::string text = "\x1b[0m\x1b[2J\x1b[H";
  text += HostColourText("`2Welcome back, `0" + record.hostName() + "`2.") + "\r\n";
  text += HostColourText("`2Gold in hand: `$" + IntText(record.goldInHand()) +
                         "   `2Gold in bank: `$" + IntText(record.goldInBank())) +
          "\r\n";
  if (minutesLine) text += HostColourText("`2Minutes left: `$" + *minutesLine) + "\r\n";
  if (!news.empty()) {
    text += HostColourText("`2News of the day:") + "\r\n";
    for (const std::string& line : news) text += HostColourText(line) + "\r\n";
  }
  return text + "\x1b[0m";
}

std::vector<AddOnEntry> ReadAddOnList(const std::string& hostDir) {
  std::vector<std::string> lines = ReadTextLines(JoinPath(hostDir, kAddOnListFile));
  std::vector<AddOnEntry> entries;
  for (size_t i = 0; i + 1 < lines.size(); i += 2) entries.push_back({lines[i], lines[i + 1]});
  return entries;
}

std::string EntryCommand(const AddOnEntry& entry, int nodeNumber) {
  std::string command = entry.command;
  size_t star = command.find('*');
  if (star != std::string::npos) command.replace(star, 1, IntText(nodeNumber));
  return command;
}

void EnterHostDirectory(const HostGame& game) {
  if (chdir(game.hostDir.c_str()) != 0) throw FileError("change directory", game.hostDir, errno);
}

int RunAddOnEntry(const HostGame& game, const AddOnEntry& entry) {
  ChainErrors errors(game.hostDir);
  return RunCommand(EntryCommand(entry, game.nodeNumber));
}

std::string HostColourText(const std::string& text) {
  std::string shown;
  size_t start = 0;
  while (start < text.size()) {
    size_t next = text.find('`', start + 1);
    std::string piece = text.substr(start, next == std::string::npos ? next : next - start);
    std::string converted = ConvertLeadingColourCode(piece);
    if (converted == piece && piece.size() >= 2 && piece[0] == '`') converted = piece.substr(2);
    shown += converted;
    start = next == std::string::npos ? text.size() : next;
  }
  return shown;
}

int PlayHostGame(const HostGame& game) {
  Screen screen;
  Keyboard keyboard;
  HostPlayerRecord record = ReadPlayer(game);
  WriteTextLines(JoinPath(game.hostDir, InfoFileName(game)), InfoFileLines(game, record));
  screen.Print("\x1b[0m\x1b[2J\x1b[H");
  for (;;) {
    std::vector<AddOnEntry> entries = ReadAddOnList(game.hostDir);
    screen.Print(AddOnListText(entries, "Back to the town"));
    screen.Flush();
    char key = 0;
    size_t choice = 0;
    while (choice == 0) {
      if (!keyboard.ReadKey(key)) return 0;  // the caller has gone
      if (key == 'q' || key == 'Q') {
        screen.Line(std::string(1, key));
        screen.Line("Farewell.");
        screen.Flush();
        return 0;
      }
      if (key >= '1' && key <= '9' && static_cast<size_t>(key - '0') <= entries.size())
        choice = static_cast<size_t>(key - '0');
    }
    screen.Line(std::string(1, key));
    screen.Flush();
    uint64_t newsBefore = NewsLogSize(game);
    EnterHostDirectory(game);
    keyboard.raw().Suspend();
    const int status = RunAddOnEntry(game, entries[choice - 1]);
    keyboard.raw().Resume();
    // A caller who has gone is shown nothing more.
    if (CallerGone(SessionEndOf(status))) return status;
    screen.Print(ReturnText(game, InfoMinutesLine(game), newsBefore));
  }
}
