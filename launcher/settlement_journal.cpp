#include "launcher/settlement_journal.h"

#include <unistd.h>

#include <cerrno>

#include "platform/durable_file.h"
#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/paths.h"
#include "platform/text_file.h"

void WriteJournal(int recordNumber, const SettlementJournal& journal) {
  const std::string name = JournalName(recordNumber);
  AppendTextLines(name, JournalLines(journal), kPrivateFileMode);
  SyncFile(name);
}

void CreateJournal(int recordNumber, const SettlementJournal& journal) {
  WriteJournal(recordNumber, journal);
  SyncDirectoryOf(JournalName(recordNumber));
}

void RemoveJournal(int recordNumber) {
  const std::string name = JournalName(recordNumber);
  if (unlink(ResolvePath(name).c_str()) != 0) {
    if (errno == ENOENT) return;
    throw FileError("remove", name, errno);
  }
  SyncDirectoryOf(name);
}
