#include "host/characters.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>

#include "door/door_call.h"
#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/record_lock.h"
#include "platform/text_file.h"
#include "shared/file_names.h"
#include "shared/host_player.h"

namespace {

namespace L = host_player_layout;

const char kLockFile[] = "player.lck";
constexpr off_t kListByte = 0;
constexpr const RecordField<HostPlayerFields>& kNameField =
    FieldOf(kHostPlayerFields, &HostPlayerFields::hostName);
// The name's bytes reach up to the gold field.
static_assert(kLongestCharacterName == kNameField.width - 1);

bool IsControl(char c) {
  // Where char is signed, bytes from 128 up would be negative and count as control characters.
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

// One byte of the lock file, taken or given back; `wait` waits for it for at
// most kLockPatience.
bool LockByte(int fd, off_t byte, short type, bool wait) {
  return LockRegion(fd, kLockFile, byte, 1, type,
                    wait ? kLockPatience : std::chrono::milliseconds::zero());
}

// The name of the record at `record`, read in place as HostPlayerRecord
// reads it (a length byte that claims more than the record holds gives what
// is there), so that a look through 32767 records copies none of them.
std::string_view NameInRecord(const char* record) {
  const size_t length = std::min<size_t>(static_cast<unsigned char>(record[kNameField.offset]),
                                         L::kSize - kNameField.offset - 1);
  return std::string_view(record + kNameField.offset + 1, length);
}

// The first of `records` (player.dat's bytes from record `from` on) that is
// `name`'s character.
std::optional<FoundCharacter> FindAmong(const std::string& records, int64_t from,
                                        std::string_view name) {
  const int64_t count = static_cast<int64_t>(records.size() / L::kSize);
  for (int64_t i = 0; i < count; ++i) {
    const std::string_view stored = NameInRecord(records.data() + i * L::kSize);
    // Trimming only shortens a name: one shorter than the wanted is another's.
    if (stored.size() >= name.size() && SameCharacter(stored, name))
      return FoundCharacter{static_cast<int>(from + i), std::string(stored)};
  }
  return std::nullopt;
}

// Looks through the records from `from` to the end of the file, a block at
// a time, and stops at `name`'s character. `end` is where the look ended.
std::optional<FoundCharacter> FindFrom(const RecordFile& players, int64_t from,
                                       std::string_view name, int64_t& end) {
  constexpr int64_t kBlock = 65536 / L::kSize;  // records per read
  std::string block;
  for (end = from;; end += static_cast<int64_t>(block.size() / L::kSize)) {
    players.ReadRecords(end, kBlock, block);
    if (block.empty()) return std::nullopt;
    if (std::optional<FoundCharacter> found = FindAmong(block, end, name)) return found;
  }
}

}  // namespace

std::string CharacterName(std::string_view given) {
  return std::string(TrimmedView(given, " "));
}

std::string NameRefusal(std::string_view given) {
  const std::string name = CharacterName(given);
  if (name.empty()) return "A character needs a name.";
  for (char c : name) {
    if (IsControl(c)) return "A character's name may not hold control characters.";
    if (c == '`') return "A character's name may not hold colour codes (the ` character).";
  }
  if (name.size() > kLongestCharacterName)
    return "A character's name may be at most " +
           IntText(static_cast<int64_t>(kLongestCharacterName)) + " characters long.";
  return "";
}

bool SameCharacter(std::string_view a, std::string_view b) {
  return SameIgnoringCase(TrimmedView(a, " "), TrimmedView(b, " "));
}

HostPlayerRecord NewCharacter(const std::string& name, const HostSettings& settings,
                              uint16_t dayMarker) {
  HostPlayerRecord record;
  record.setHostName(name);
  record.setGoldInHand(settings.startGold);
  record.setGoldInBank(settings.startBank);
  record.setLevel(settings.startLevel);
  record.setDayMarker(dayMarker);
  return record;
}

std::optional<FoundCharacter> FindCharacter(const std::string& hostDir, std::string_view name) {
  const std::optional<std::string> path = FindDirectly(JoinPath(hostDir, kHostPlayerFile));
  if (!path) return std::nullopt;
  RecordFile players(*path, L::kSize, RecordFile::Open::ReadOnly);
  int64_t end = 0;
  return FindFrom(players, 0, name, end);
}

CharacterHold::CharacterHold(int lockFd, int playerNumber, bool created)
    : lockFd_(lockFd), playerNumber_(playerNumber), created_(created) {}

CharacterHold::CharacterHold(CharacterHold&& other) noexcept
    : lockFd_(other.lockFd_), playerNumber_(other.playerNumber_), created_(other.created_) {
  // Marks the descriptor as handed over, so that the moved-from object's destructor does not close
  // it.
  other.lockFd_ = -1;
}

CharacterHold::~CharacterHold() {
  if (lockFd_ >= 0) close(lockFd_);  // the locks go with the descriptor
}

CharacterTaking CharacterTaking::Take(const std::string& hostDir, std::string_view given,
                                      const HostSettings& settings,
                                      std::optional<uint16_t> newDayMarker) {
  const std::string name = CharacterName(given);
  const std::string refusal = NameRefusal(name);
  if (!refusal.empty()) throw FileError("add a character to", kHostPlayerFile, 0, refusal);
  const std::string lockPath = ResolvePath(JoinPath(hostDir, kLockFile));
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kPrivateFileMode);
  if (fd < 0) throw FileError("open", lockPath, errno);
  CharacterTaking taking;
  try {
    RecordFile players(JoinPath(hostDir, kHostPlayerFile), L::kSize);
    // One look through the file, without any lock. The records there
    // before it began are whole; one appended meanwhile may be read half
    // written, so the second look, under the list lock, starts after them.
    const int64_t whole = players.RecordCount();
    int64_t end = 0;
    std::optional<FoundCharacter> found = FindFrom(players, 0, name, end);
    bool held = false;
    bool created = false;
    if (found) {
      held = LockByte(fd, found->playerNumber + 1, F_WRLCK, false);
    } else {
      if (!LockByte(fd, kListByte, F_WRLCK, true)) {
        // Held past all patience: the caller is told busy, as for a character in use.
        std::fprintf(stderr, "%s: the character list stayed locked by another process; busy\n",
                     lockPath.c_str());
        close(fd);
        taking.name = name;
        return taking;
      }
      int64_t count = 0;
      found = FindFrom(players, std::min(whole, end), name, count);
      if (found) {
        held = LockByte(fd, found->playerNumber + 1, F_WRLCK, false);
      } else {
        if (count > kHighestHostPlayerNumber)
          throw FileError("add a character to", players.path(), 0, "the file is full");
        const uint16_t day =
            newDayMarker ? *newDayMarker : HostPlayerRecord(players.Read(0)).dayMarker();
        found = FoundCharacter{static_cast<int>(count), name};
        held = LockByte(fd, count + 1, F_WRLCK, false);
        if (held) players.Write(count, NewCharacter(name, settings, day).bytes());
        created = held;
      }
      LockByte(fd, kListByte, F_UNLCK, false);
    }
    taking.name = found->name;
    if (held) {
      taking.hold.emplace(CharacterHold(fd, found->playerNumber, created));
      fd = -1;
    }
  } catch (...) {
    if (fd >= 0) close(fd);
    throw;
  }
  if (fd >= 0) close(fd);
  return taking;
}
