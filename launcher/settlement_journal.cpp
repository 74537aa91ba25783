#include "launcher/settlement_journal.h"

#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/paths.h"
#include "platform/text_file.h"

void WriteJournal(int recordNumber, const SettlementJournal& journal) {
  AppendTextLines(JournalName(recordNumber), JournalLines(journal));
}

void RemoveJournal(int recordNumber) {
  const std::string name = JournalName(recordNumber);
  if (unlink(ResolvePath(name).c_str()) != 0 && errno != ENOENT)
    throw FileError("remove", name, errno);
}
