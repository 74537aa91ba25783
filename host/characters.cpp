#include "host/characters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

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
// The name's bytes reach up to the gold field.
static_assert(kLongestCharacterName ==
              FieldOf(kHostPlayerFields, &HostPlayerFields::hostName).width - 1);

bool IsControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

// One byte of the lock file, taken or given back; `wait` blocks until it is free.
bool LockByte(int fd, off_t byte, short type, bool wait) {
  return LockRegion(fd, kLockFile, byte, 1, type, wait);
}

// The first of records [from, to) of `all` (player.dat's bytes from record
// `from` on) that is `name`'s character.
std::optional<FoundCharacter> FindAmong(const std::string& all, int64_t from, int64_t to,
                                        std::string_view name) {
  for (int64_t i = from; i < to; ++i) {
    const auto start = all.begin() + (i - from) * static_cast<int64_t>(L::kSize);
    HostPlayerRecord record(Bytes(start, start + L::kSize));
    if (SameCharacter(record.hostName(), name))
      return FoundCharacter{static_cast<int>(i), record.hostName()};
  }
  return std::nullopt;
}

// Records [from, end) of the file, whole records only: a record being
// appended this moment is left for the list lock's second look.
std::string RecordsFrom(const RecordFile& players, int64_t from, int64_t& count) {
  count = players.RecordCount();
  std::string bytes;
  for (int64_t i = from; i < count; ++i) {
    Bytes record = players.Read(i);
    bytes.append(record.begin(), record.end());
  }
  return bytes;
}

}  // namespace

std::string CharacterName(std::string_view given) {
  return TrimmedText(given, " ");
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
  return SameIgnoringCase(CharacterName(a), CharacterName(b));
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
  const std::string all = ReadWholeFile(*path);
  return FindAmong(all, 0, static_cast<int64_t>(all.size() / L::kSize), name);
}

CharacterHold::CharacterHold(int lockFd, int playerNumber, bool created)
    : lockFd_(lockFd), playerNumber_(playerNumber), created_(created) {}

CharacterHold::CharacterHold(CharacterHold&& other) noexcept
    : lockFd_(other.lockFd_), playerNumber_(other.playerNumber_), created_(other.created_) {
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
    // One read of the whole file, without any lock.
    const std::string all = ReadWholeFile(players.path());
    const int64_t seen = static_cast<int64_t>(all.size() / L::kSize);
    std::optional<FoundCharacter> found = FindAmong(all, 0, seen, name);
    bool held = false;
    bool created = false;
    if (found) {
      held = LockByte(fd, found->playerNumber + 1, F_WRLCK, false);
    } else {
      LockByte(fd, kListByte, F_WRLCK, true);
      int64_t count = 0;
      found = FindAmong(RecordsFrom(players, seen, count), seen, count, name);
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
