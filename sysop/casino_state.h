// What quillby reads of a running casino without changing anything: the
// visits open now, from the launcher's kernel locks on CASINO.PLY records
// and the settlement journals beside it (shared/settlement_journal.h).
#pragma once

#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "shared/casino_player.h"
#include "shared/settlement_journal.h"

// One CASINO.PLY record with a visit open: a launcher holds its lock, or its
// journal is there (a settlement still owed when no launcher holds it).
struct OpenVisit {
  int recordNumber = 0;
  bool locked = false;
  std::string journalFile;                   // empty when there is none
  std::optional<SettlementJournal> journal;  // nothing when it does not read
  time_t journalTime = 0;                    // when the journal was last written
  CasinoPlayer record;                       // as the casino last saved it
};

// The open visits of the casino in `casinoDir`, by record number. Throws
// FileError when the folder or CASINO.PLY cannot be read.
std::vector<OpenVisit> OpenVisits(const std::string& casinoDir);

// A name of CASINO.PLY without its padding, control bytes as '?'.
std::string RecordName(const CasinoPlayer& record);
