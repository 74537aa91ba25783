// The settlement journal: what the launcher must still do for a visit of one
// CASINO.PLY record, kept where the next visit of that record finds it.
//
// Why a journal: settling a visit touches three files in turn (the host's
// player.dat through the bridge, CASINO.PLY's dayNet, the host's news log),
// and a kill, a hang-up or a full disk can stop the launcher between any
// two of them. The record layouts stay as they are, so what was done and
// what is owed lives in a small file of its own beside CASINO.PLY, one per
// record with a visit in progress: "settle." + the record number (settle.3
// for host player 2). No journal means nothing is owed.
//
// The journal is text, one "key value" line each, CR LF ended:
//
//   EWCASINO SETTLEMENT 1       the form and its version
//   stage open|settling         see below
//   node N                      the node of the visit
//   player P                    the host player number (record P + 1)
//   alias HEX                   the caller's gameAlias, as hexadecimal bytes
//   before HEX                  the 61-byte record before the visit
//   left HEX                    the record as the launcher left it for the
//                               casino (before, or before with sessionNet 1)
//   log N                       the size of the visit log (ewcasino.log)
//                               when the visit opened
// and in the settling stage also:
//   saved HEX                   the record as the casino last saved it: the
//                               figures the visit is settled from
//   host HAND BANK VALUE        the host's goldInHand, goldInBank and
//                               passThrough when the casino read them (its
//                               Form A), or "host unknown"
//   news N                      the size of the host's lognow.txt before
//                               the news of the visit
//   done [gold] [daynet] [news] [logged]   the steps finished; the gold is
//                               noted when it is back, the day total and
//                               the news only when the settlement stops
//                               short of its end
//
// Each change appends the whole journal to the file again, and the journal
// is the file's last whole copy, so a kill or a full disk leaves the old
// journal or the new one, never a mix: a copy cut short shows by its number
// of lines, by a line that does not read, or by its last line end missing
// at the end of the file. (Appending spares the file system what replacing
// the file by a rename costs at every step: the old file's blocks freed and
// the new one written out at once.) A settlement appends at most six copies:
// open, settling, gold back, what was done when it stopped short, logged.
//
// Invariants:
// - Only a launcher holding the kernel lock on the record's bytes of
//   CASINO.PLY (launcher.h) reads or writes the record's journal; the lock
//   is free only once the launcher and every program it started have ended.
// - "open" is written before the casino runs. When the casino has ended the
//   record either still equals `left` (the casino never saved: `before` is
//   put back and nothing is settled) or holds the casino's last save, which
//   becomes `saved` in the "settling" stage.
// - In "settling" every step may be done again safely, so a step noted as
//   not done is redone by the next visit before it plays:
//   gold:   the bridge writes `saved`'s goldInHand, goldInBank and
//           passThrough into the host record. When it may have run
//           already, the host record is read first: holding `saved`'s gold
//           it is done; holding the `host` figures it is sent; holding
//           neither, the host has moved the gold on since, and it is left.
//   daynet: CASINO.PLY's record becomes `saved` with dayNet + sessionNet,
//           computed from `saved`, never from the file, so it counts once.
//   news:   the visit's news lines are looked for in lognow.txt after
//           offset `news` and appended only when they are not there.
// - dayNet and the news follow the gold: neither is done before gold.
// - The journal is removed once gold, daynet and news are done, and only
//   after the visit's line is in the visit log: a journal still there may
//   have had its line written, so a next visit looks for it after offset
//   `log` (a line of the same node, player, name and figures, not a busy
//   refusal) before it writes one. Noting `logged` spares that look. So the
//   line is written exactly once; a visit the casino never saved gets its
//   line the same way before its journal goes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shared/casino_player.h"

// The three host values the bridge carries back.
struct HostGold {
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t passThrough = 0;
  bool operator==(const HostGold&) const = default;
};

// What the bridge would write for the record.
HostGold HostGoldOf(const CasinoPlayer& record);

struct SettlementJournal {
  enum class Stage { kOpen, kSettling };
  Stage stage = Stage::kOpen;
  int nodeNumber = 0;
  int hostPlayerNumber = 0;
  std::string gameAlias;
  CasinoPlayer before;
  CasinoPlayer left;
  int64_t logOffset = 0;
  // The settling stage.
  CasinoPlayer saved;
  std::optional<HostGold> hostBefore;
  int64_t newsOffset = 0;
  bool goldBack = false;
  bool dayNetFolded = false;
  bool newsPosted = false;
  bool logged = false;

  bool operator==(const SettlementJournal&) const = default;
};

// The journal's file name for a CASINO.PLY record number.
std::string JournalName(int recordNumber);

// The journal's lines, and the journal they hold (nothing for lines of any
// other form).
std::vector<std::string> JournalLines(const SettlementJournal& journal);
std::optional<SettlementJournal> ParseJournal(const std::vector<std::string>& lines);

// The journal a journal file holds: its last whole copy, or the one before
// it when the last was cut short. Nothing when the file holds no whole copy
// or anything else.
std::optional<SettlementJournal> ParseJournalFile(const std::string& contents);

// The record's journal in the working directory; nothing when there is none.
// Throws FileError when it cannot be read or is not a journal.
std::optional<SettlementJournal> ReadJournal(int recordNumber);

// Puts the journal in place of the record's journal (appended whole). Throws
// FileError, leaving the journal as it was, when that fails.
void WriteJournal(int recordNumber, const SettlementJournal& journal);

// Removes the record's journal (none is fine). Throws FileError.
void RemoveJournal(int recordNumber);
