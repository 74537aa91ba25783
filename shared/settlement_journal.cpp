#include "shared/settlement_journal.h"

#include <sys/stat.h>

#include <cerrno>
#include <charconv>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/file_names.h"

namespace {

const char kForm[] = "EWCASINO SETTLEMENT 2";
// The lines of a journal in each stage.
constexpr size_t kOpenLines = 9;
constexpr size_t kSettlingLines = 13;
const char kHexDigits[] = "0123456789abcdef";

std::string Hex(const std::string& bytes) {
  std::string text;
  for (unsigned char c : bytes) {
    text += kHexDigits[c >> 4];
    text += kHexDigits[c & 15];
  }
  return text;
}

std::optional<std::string> FromHex(const std::string& text) {
  if (text.size() % 2 != 0) return std::nullopt;
  std::string bytes;
  for (size_t i = 0; i < text.size(); i += 2) {
    unsigned value = 0;
    auto [end, error] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
    if (error != std::errc() || end != text.data() + i + 2) return std::nullopt;
    bytes += static_cast<char>(value);
  }
  return bytes;
}

std::string RecordHex(const CasinoPlayer& record) {
  Bytes bytes = EncodeCasinoPlayer(record);
  return Hex(std::string(bytes.begin(), bytes.end()));
}

std::optional<CasinoPlayer> RecordFromHex(const std::string& text) {
  std::optional<std::string> bytes = FromHex(text);
  if (!bytes || bytes->size() != casino_player_layout::kSize) return std::nullopt;
  return DecodeCasinoPlayer(Bytes(bytes->begin(), bytes->end()));
}

// A whole decimal number (optional "-", digits) that fits `T`.
template <typename T>
std::optional<T> Whole(const std::string& text) {
  T value{};
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// The value of a "key value" line with the given key.
std::optional<std::string> Value(const std::string& line, const std::string& key) {
  if (line.compare(0, key.size() + 1, key + " ") != 0) return std::nullopt;
  return line.substr(key.size() + 1);
}

// The value of a "key N" line where N is a file offset.
std::optional<int64_t> Offset(const std::string& line, const std::string& key) {
  std::optional<std::string> text = Value(line, key);
  std::optional<int64_t> offset;
  if (text) offset = Whole<int64_t>(*text);
  if (!offset || *offset < 0) return std::nullopt;
  return offset;
}

std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  size_t start = 0;
  while (start <= text.size()) {
    size_t end = text.find(' ', start);
    if (end == std::string::npos) end = text.size();
    words.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}

std::string HostGoldText(const HostGold& gold) {
  return IntText(gold.goldInHand) + " " + IntText(gold.goldInBank) + " " +
         IntText(gold.passThrough);
}

// Three words from `at` on: goldInHand, goldInBank, passThrough.
std::optional<HostGold> ParseHostGold(const std::vector<std::string>& words, size_t at) {
  std::optional<int32_t> hand = Whole<int32_t>(words[at]);
  std::optional<int32_t> bank = Whole<int32_t>(words[at + 1]);
  std::optional<int16_t> value = Whole<int16_t>(words[at + 2]);
  if (!hand || !bank || !value) return std::nullopt;
  return HostGold{*hand, *bank, *value};
}

std::optional<HostGold> ParseHost(const std::string& line) {
  std::optional<std::string> text = Value(line, "host");
  if (!text) return std::nullopt;
  std::vector<std::string> words = Words(*text);
  if (words.size() != 3) return std::nullopt;
  return ParseHostGold(words, 0);
}

// The send line: nothing in `sending` for "send none"; false for any other
// form.
bool ParseSend(const std::string& line, std::optional<HostSend>& sending) {
  if (line == "send none") return true;
  std::optional<std::string> text = Value(line, "send");
  if (!text) return false;
  std::vector<std::string> words = Words(*text);
  if (words.size() != 6) return false;
  std::optional<HostGold> from = ParseHostGold(words, 0);
  std::optional<HostGold> to = ParseHostGold(words, 3);
  if (!from || !to) return false;
  sending = HostSend{*from, *to};
  return true;
}

bool ParseDone(const std::string& line, SettlementJournal& journal) {
  if (line == "done") return true;
  std::optional<std::string> steps = Value(line, "done");
  if (!steps) return false;
  for (const std::string& step : Words(*steps)) {
    bool* flag = step == "gold"     ? &journal.goldBack
                 : step == "daynet" ? &journal.dayNetFolded
                 : step == "news"   ? &journal.newsPosted
                 : step == "logged" ? &journal.logged
                                    : nullptr;
    if (flag == nullptr || *flag) return false;
    *flag = true;
  }
  return true;
}

}  // namespace

HostGold HostGoldOf(const CasinoPlayer& record) {
  return HostGold{record.goldInHand, record.goldInBank, record.passThrough};
}

std::string JournalName(int recordNumber) {
  return kSettlementJournalPrefix + IntText(recordNumber);
}

std::vector<std::string> JournalLines(const SettlementJournal& j) {
  const bool settling = j.stage == SettlementJournal::Stage::kSettling;
  std::vector<std::string> lines = {
      kForm,
      std::string("stage ") + (settling ? "settling" : "open"),
      "node " + IntText(j.nodeNumber),
      "player " + IntText(j.hostPlayerNumber),
      "alias " + Hex(j.gameAlias),
      "before " + RecordHex(j.before),
      "left " + RecordHex(j.left),
      "log " + IntText(j.logOffset),
      "host " + HostGoldText(j.hostBefore),
  };
  if (!settling) return lines;
  lines.push_back("saved " + RecordHex(j.saved));
  lines.push_back(j.sending
                      ? "send " + HostGoldText(j.sending->from) + " " + HostGoldText(j.sending->to)
                      : "send none");
  lines.push_back("news " + IntText(j.newsOffset));
  std::string done = "done";
  if (j.goldBack) done += " gold";
  if (j.dayNetFolded) done += " daynet";
  if (j.newsPosted) done += " news";
  if (j.logged) done += " logged";
  lines.push_back(done);
  return lines;
}

std::optional<SettlementJournal> ParseJournal(const std::vector<std::string>& lines) {
  if (lines.size() < kOpenLines || lines[0] != kForm) return std::nullopt;
  SettlementJournal j;
  if (lines[1] == "stage settling") {
    j.stage = SettlementJournal::Stage::kSettling;
  } else if (lines[1] != "stage open") {
    return std::nullopt;
  }
  const bool settling = j.stage == SettlementJournal::Stage::kSettling;
  if (lines.size() != (settling ? kSettlingLines : kOpenLines)) return std::nullopt;

  std::optional<std::string> node = Value(lines[2], "node");
  std::optional<std::string> player = Value(lines[3], "player");
  std::optional<std::string> alias = Value(lines[4], "alias");
  std::optional<std::string> before = Value(lines[5], "before");
  std::optional<std::string> left = Value(lines[6], "left");
  if (!node || !player || !alias || !before || !left) return std::nullopt;
  std::optional<int> nodeNumber = Whole<int>(*node);
  std::optional<int> hostPlayerNumber = Whole<int>(*player);
  std::optional<std::string> aliasBytes = FromHex(*alias);
  std::optional<CasinoPlayer> beforeRecord = RecordFromHex(*before);
  std::optional<CasinoPlayer> leftRecord = RecordFromHex(*left);
  if (!nodeNumber || !hostPlayerNumber || !aliasBytes || !beforeRecord || !leftRecord)
    return std::nullopt;
  j.nodeNumber = *nodeNumber;
  j.hostPlayerNumber = *hostPlayerNumber;
  j.gameAlias = *aliasBytes;
  j.before = *beforeRecord;
  j.left = *leftRecord;
  std::optional<int64_t> logOffset = Offset(lines[7], "log");
  if (!logOffset) return std::nullopt;
  j.logOffset = *logOffset;
  std::optional<HostGold> host = ParseHost(lines[8]);
  if (!host) return std::nullopt;
  j.hostBefore = *host;
  if (!settling) return j;

  std::optional<std::string> saved = Value(lines[9], "saved");
  std::optional<CasinoPlayer> savedRecord;
  if (saved) savedRecord = RecordFromHex(*saved);
  if (!savedRecord) return std::nullopt;
  j.saved = *savedRecord;
  if (!ParseSend(lines[10], j.sending)) return std::nullopt;
  std::optional<int64_t> newsOffset = Offset(lines[11], "news");
  if (!newsOffset) return std::nullopt;
  j.newsOffset = *newsOffset;
  if (!ParseDone(lines[12], j)) return std::nullopt;
  return j;
}

namespace {

// The file's last whole copy; `noWholeCopy` says whether the file holds
// nothing but the start of a first copy.
std::optional<SettlementJournal> LastWholeCopy(const std::string& contents, bool& noWholeCopy) {
  noWholeCopy = contents.empty();
  const std::vector<std::string> lines = SplitLines(contents);
  const bool ended = !contents.empty() && contents.back() == '\n';
  std::optional<SettlementJournal> journal;
  size_t at = 0;
  while (at < lines.size()) {
    const bool settling = at + 1 < lines.size() && lines[at + 1] == "stage settling";
    const size_t count = settling ? kSettlingLines : kOpenLines;
    const size_t rest = lines.size() - at;
    if (rest < count || (rest == count && !ended)) {
      // The last copy cut short: less than a whole one, from its start (its
      // first line cut short too when it is the only one, maybe in its CR LF).
      std::string_view first = lines[at];
      const bool firstCut = rest == 1 && !ended;
      if (firstCut && first.ends_with('\r')) first.remove_suffix(1);
      const bool cutShort =
          first == kForm || (firstCut && std::string_view(kForm).starts_with(first));
      noWholeCopy = cutShort && !journal;
      return cutShort ? journal : std::nullopt;
    }
    std::optional<SettlementJournal> copy = ParseJournal(std::vector<std::string>(
        lines.begin() + static_cast<long>(at), lines.begin() + static_cast<long>(at + count)));
    if (!copy) return std::nullopt;
    journal = copy;
    at += count;
  }
  return journal;
}

}  // namespace

std::optional<SettlementJournal> ParseJournalFile(const std::string& contents) {
  bool noWholeCopy = false;
  return LastWholeCopy(contents, noWholeCopy);
}

bool HoldsNoWholeCopy(const std::string& contents) {
  bool noWholeCopy = false;
  LastWholeCopy(contents, noWholeCopy);
  return noWholeCopy;
}

std::optional<SettlementJournal> ReadJournal(int recordNumber, bool* noWholeCopy) {
  if (noWholeCopy != nullptr) *noWholeCopy = false;
  const std::string name = JournalName(recordNumber);
  struct stat st;
  if (lstat(ResolvePath(name).c_str(), &st) != 0) {
    if (errno == ENOENT) return std::nullopt;
    throw FileError("open", name, errno);
  }
  // A journal is never a link: one in its place is not followed (its target
  // could say anything) and owes nothing, so it goes as an empty journal does.
  if (S_ISLNK(st.st_mode)) {
    if (noWholeCopy != nullptr) *noWholeCopy = true;
    return std::nullopt;
  }
  // Read whole, not by text lines: the alias line may be longer than any
  // line of the files the programs take from outside.
  bool cut = false;
  std::optional<SettlementJournal> journal = LastWholeCopy(ReadWholeFile(name), cut);
  if (noWholeCopy != nullptr) *noWholeCopy = cut;
  if (!journal && !cut) throw FileError("read", name, 0, "not a settlement journal of this casino");
  return journal;
}
