#include "host/characters.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "door/door_call.h"
#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/record_lock.h"
#include "platform/text_file.h"
#include "shared/host_player.h"

namespace {

namespace L = host_player_layout;

const char kPlayerFile[] = "player.dat";
const char kLockFile[] = "player.lck";
constexpr off_t kListByte = 0;
// The name's bytes reach up to the gold field.
constexpr size_t kNameRoom = FieldOf(kHostPlayerFields, &HostPlayerFields::hostName).width - 1;

bool IsControl(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  return u < 32 || u == 127;
}

// One byte of the lock file, taken or given back; `wait` blocks until it is free.
bool LockByte(int fd, off_t byte, short type, bool wait) {
  return LockRegion(fd, kLockFile, byte, 1, type, wait);
}

}  // namespace

std::string PlainCharacterName(std::string_view name) {
  std::string plain;
  for (size_t i = 0; i < name.size(); ++i) {
    if (name[i] == '`' && i + 1 < name.size()) {
      ++i;
    } else if (!IsControl(name[i])) {
      plain += name[i];
    }
  }
  return TrimmedText(plain, " ");
}

bool SameCharacter(std::string_view a, std::string_view b) {
  return SameIgnoringCase(PlainCharacterName(a), PlainCharacterName(b));
}

std::string NewCharacterName(std::string_view callerName) {
  std::string name;
  for (char c : callerName)
    if (!IsControl(c)) name += c;
  return TrimmedText(name, " ").substr(0, kNameRoom);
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

CharacterHold::CharacterHold(int lockFd, int playerNumber, bool created)
    : lockFd_(lockFd), playerNumber_(playerNumber), created_(created) {}

CharacterHold::CharacterHold(CharacterHold&& other) noexcept
    : lockFd_(other.lockFd_), playerNumber_(other.playerNumber_), created_(other.created_) {
  other.lockFd_ = -1;
}

CharacterHold::~CharacterHold() {
  if (lockFd_ >= 0) close(lockFd_);  // the locks go with the descriptor
}

CharacterTaking CharacterTaking::Take(const std::string& hostDir, const std::string& callerName,
                                      const HostSettings& settings,
                                      std::optional<uint16_t> newDayMarker) {
  const std::string lockPath = ResolvePath(JoinPath(hostDir, kLockFile));
  int fd = open(lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, kNewFileMode);
  if (fd < 0) throw FileError("open", lockPath, errno);
  CharacterTaking taking;
  try {
    LockByte(fd, kListByte, F_WRLCK, true);
    RecordFile players(JoinPath(hostDir, kPlayerFile), L::kSize);
    const std::string wanted = NewCharacterName(callerName);
    const int64_t count = players.RecordCount();
    int64_t found = -1;
    // One read of the whole file rather than one per record.
    const std::string all = ReadWholeFile(players.path());
    for (int64_t i = 0; i < count && found < 0; ++i) {
      Bytes bytes(all.begin() + i * L::kSize, all.begin() + (i + 1) * L::kSize);
      HostPlayerRecord record(bytes);
      if (SameCharacter(record.hostName(), wanted)) {
        found = i;
        taking.name = record.hostName();
      }
    }
    bool created = false;
    if (found < 0) {
      if (count > kHighestHostPlayerNumber)
        throw FileError("add a character to", players.path(), 0, "the file is full");
      found = count;
      taking.name = wanted;
      if (LockByte(fd, found + 1, F_WRLCK, false)) {
        const uint16_t day =
            newDayMarker ? *newDayMarker : HostPlayerRecord(players.Read(0)).dayMarker();
        players.Write(found, NewCharacter(wanted, settings, day).bytes());
        created = true;
        taking.hold.emplace(CharacterHold(fd, static_cast<int>(found), created));
        fd = -1;
      }
    } else if (LockByte(fd, found + 1, F_WRLCK, false)) {
      taking.hold.emplace(CharacterHold(fd, static_cast<int>(found), created));
      fd = -1;
    }
    if (fd >= 0) {
      close(fd);
    } else {
      LockByte(taking.hold->lockFd_, kListByte, F_UNLCK, false);
    }
  } catch (...) {
    if (fd >= 0) close(fd);
    throw;
  }
  return taking;
}
