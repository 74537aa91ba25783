// The caller's bytes as the door kit takes them: a kit set up as both door
// programs set it up, on a scripted line that delivers the fuzzer's bytes
// and then hangs up, driven through key prompts, line input, single keys
// and file display until the session ends. Each answer stays inside what
// its operation promises, the output stays bounded, every byte is taken,
// and the session ends as a lost caller (or, after long pauses, on time).
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "door/door_call.h"
#include "door/door_setup.h"
#include "fuzz/support.h"
#include "kit/caller_line.h"
#include "kit/door_kit.h"
#include "platform/clock.h"
#include "terminal/line_options.h"
#include "terminal/telnet.h"

namespace {

constexpr char kAllowedKeys[] = "BDLPQR?1";
constexpr int kFieldLengths[] = {10, -10, 0, 255};

// A small picture in code page 437 with ANSI colours; the keys typed during
// its display are looked at after it has gone out.
const std::string& ShownFile() {
  static const std::string name = [] {
    std::string art;
    for (int row = 0; row < 8; ++row) art += "\x1b[1;33m\xdb\xb2\xb1\xb0 row of art \xfe\r\n";
    WriteScratchFile("art.ans", art);
    return ScratchPath("art.ans");
  }();
  return name;
}

struct Options {
  std::string graphicsMode;
  LineOptions line;
  int fieldLength;
  bool pauseOnly;
  bool oneMinuteLeft;
};

// The first byte chooses the terminal mode, the line's telnet and UTF-8
// modes and the field; the rest is what the caller types.
Options TakeOptions(uint8_t first) {
  static const char* const kModes[] = {"0", "1", "2", "1"};
  Options o;
  o.graphicsMode = kModes[first & 3];
  o.line.telnet = (first & 4) != 0;
  o.line.utf8 = (first & 8) != 0;
  o.fieldLength = kFieldLengths[(first >> 4) & 3];
  o.pauseOnly = (first & 0x40) != 0;
  o.oneMinuteLeft = (first & 0x80) != 0;
  return o;
}

void CheckField(const std::string& field, int maxLength) {
  FUZZ_CHECK(field.size() <= static_cast<size_t>(std::abs(maxLength)));
  for (char c : field) {
    unsigned char b = static_cast<unsigned char>(c);
    FUZZ_CHECK(b >= 32 && b != 127);
    if (maxLength < 0) FUZZ_CHECK(!(c >= 'a' && c <= 'z'));
  }
}

// Well-formed UTF-8: each lead byte followed by its continuation bytes.
bool IsUtf8(std::string_view text) {
  size_t i = 0;
  while (i < text.size()) {
    unsigned char b = static_cast<unsigned char>(text[i]);
    size_t more = 0;
    if (b >= 0xC2 && b <= 0xDF) {
      more = 1;
    } else if (b >= 0xE0 && b <= 0xEF) {
      more = 2;
    } else if (b >= 0xF0 && b <= 0xF4) {
      more = 3;
    } else if (b >= 0x80) {
      return false;
    }
    if (text.size() - i <= more) return false;
    for (size_t k = 1; k <= more; ++k) {
      if ((static_cast<unsigned char>(text[i + k]) & 0xC0) != 0x80) return false;
    }
    i += more + 1;
  }
  return true;
}

// The data bytes of what the door sent: on a telnet line its commands (a
// refusal names the option by a byte, 27 among them) are no text.
std::string SentText(const std::string& sent, bool telnet) {
  if (!telnet) return sent;
  std::string answers;
  TelnetCodec reader(answers);
  std::string text;
  unsigned char data = 0;
  for (char c : sent)
    if (reader.Receive(static_cast<unsigned char>(c), data)) text += static_cast<char>(data);
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const Options options = TakeOptions(data[0]);
  const std::string_view keys = InputText(data + 1, size - 1);
  const std::string& file = ShownFile();

  ManualClock clock;
  auto scripted = std::make_unique<ScriptedLine>(clock);
  ScriptedLine* line = scripted.get();
  line->Type(keys);
  line->HangUpAtEnd();
  DoorKit kit(clock, std::move(scripted), options.line);
  DoorCall call;
  call.callerName = "fuzz caller";
  call.baudText = "38400";
  call.comPort = "1";
  call.graphicsMode = options.graphicsMode;
  call.minutesLeft = options.oneMinuteLeft ? "1" : "20";

  // Every operation reads at least one byte or shows the file once, so the
  // session ends within this many operations.
  const size_t mostOperations = 2 * keys.size() + 8;
  size_t operations = 0;
  SessionEnd end = SessionEnd::kLeft;
  try {
    SetUpDoorKit(kit, call, " Fuzz Door");
    for (;; ++operations) {
      FUZZ_CHECK(operations < mostOperations);
      switch (operations % 4) {
        case 0: {
          std::string key = kit.DoorPromptKey("Your choice: ", kAllowedKeys);
          FUZZ_CHECK(key.size() == 1 &&
                     std::string_view(kAllowedKeys).find(key[0]) != std::string_view::npos);
          break;
        }
        case 1: {
          std::string field = "left over";
          field = kit.DoorInputLine("Amount: ", {std::abs(options.fieldLength), PcColour::kYellow,
                                                 PcColour::kBlue, options.fieldLength < 0});
          CheckField(field, options.fieldLength);
          break;
        }
        case 2:
          FUZZ_CHECK(!kit.DoorGetKey().empty());
          break;
        default:
          kit.DoorShowFile(file,
                           options.pauseOnly ? FileDisplay::kPauseOnly : FileDisplay::kStopOrPause);
          break;
      }
    }
  } catch (const DoorSessionEnd& ended) {
    end = ended.end;
  }
  FUZZ_CHECK(end == SessionEnd::kCarrier || end == SessionEnd::kTime);
  if (end == SessionEnd::kCarrier) FUZZ_CHECK(line->pendingKeys() == 0);

  // A UTF-8 caller gets UTF-8 only, whatever was typed (on a telnet line the
  // telnet commands are no text).
  if (options.line.utf8 && !options.line.telnet) FUZZ_CHECK(IsUtf8(line->output()));
  // A plain caller gets no escape sequence, whatever the file and the texts
  // hold (a UTF-8 caller gets what the local screen shows).
  if (options.graphicsMode == "0" && !options.line.utf8)
    FUZZ_CHECK(SentText(line->output(), options.line.telnet).find('\x1b') == std::string::npos);

  // Prompts, fields and the file for each operation, a few bytes per key
  // (an echo, an erase, a telnet answer), each shown as UTF-8 at worst.
  const size_t perOperation = 3 * (1024 + 1024);
  FUZZ_CHECK(line->output().size() <= 8192 + (operations + 1) * perOperation + 64 * keys.size());
  return 0;
}
