#include "sysop/casino_state.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <map>
#include <optional>
#include <string_view>

#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/file_names.h"

namespace {

// The records of CASINO.PLY that another opening holds a lock on, found by
// asking the kernel (F_OFD_GETLK) without taking any lock.
std::vector<int> LockedRecords(const std::string& path) {
  std::vector<int> records;
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return records;
    throw FileError("open", path, errno);
  }
  const int64_t size = casino_player_layout::kSize;
  off_t from = 0;
  for (;;) {
    struct flock lock {};
    lock.l_type = F_WRLCK;
    lock.l_whence = SEEK_SET;
    lock.l_start = from;
    lock.l_len = 0;  // to the end, however far
    if (fcntl(fd, F_OFD_GETLK, &lock) != 0) {
      const int err = errno;
      close(fd);
      throw FileError("look at the locks of", path, err);
    }
    if (lock.l_type == F_UNLCK) break;
    const int record = static_cast<int>(lock.l_start / size) + 1;
    if (records.empty() || records.back() != record) records.push_back(record);
    if (lock.l_len == 0) break;
    from = lock.l_start + lock.l_len;
  }
  close(fd);
  return records;
}

// The record number a journal's name gives ("settle.3" -> 3); 0 for any other name.
int JournalRecord(const std::string& name) {
  const size_t prefix = std::string_view(kSettlementJournalPrefix).size();
  if (name.size() <= prefix || !SameIgnoringCase(name.substr(0, prefix), kSettlementJournalPrefix))
    return 0;
  const std::optional<int64_t> number = DigitsValue(name.substr(prefix), 32767);
  return number ? static_cast<int>(*number) : 0;
}

}  // namespace

std::vector<OpenVisit> OpenVisits(const std::string& casinoDir) {
  std::map<int, OpenVisit> visits;
  const std::string players = ResolvePath(JoinPath(casinoDir, kCasinoPlayerFile));
  for (int record : LockedRecords(players)) {
    visits[record].recordNumber = record;
    visits[record].locked = true;
  }
  DIR* dir = opendir(ResolvePath(casinoDir).c_str());
  if (dir == nullptr) throw FileError("open the folder", casinoDir, errno);
  while (const dirent* entry = readdir(dir)) {
    const int record = JournalRecord(entry->d_name);
    if (record == 0) continue;
    const std::string file = JoinPath(casinoDir, entry->d_name);
    struct stat st;
    const bool link = lstat(file.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    std::optional<std::string> contents;
    try {
      if (!link) contents = ReadWholeFile(file);
    } catch (const FileError&) {
      // unreadable: shown as a journal that does not read
    }
    // Created but never written out: owes nothing, and the record's next
    // visit removes it, as the launcher does. A link is never read.
    if (contents && HoldsNoWholeCopy(*contents)) continue;
    OpenVisit& visit = visits[record];
    visit.recordNumber = record;
    visit.journalFile = file;
    if (stat(file.c_str(), &st) == 0) visit.journalTime = st.st_mtime;
    if (contents) visit.journal = ParseJournalFile(*contents);
  }
  closedir(dir);
  std::vector<OpenVisit> result;
  if (!visits.empty() && access(players.c_str(), F_OK) == 0) {
    const CasinoPlayerFile file(players);
    for (auto& [record, visit] : visits) {
      visit.record = file.Read(record);
      result.push_back(visit);
    }
  }
  return result;
}

std::string RecordName(const CasinoPlayer& record) {
  return TrimmedText(LineSafeText(record.playerName), " ");
}
