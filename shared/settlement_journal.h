// The settlement journal's file: what the launcher must still do for a visit
// of one CASINO.PLY record, kept where the next visit of that record finds
// it. The launcher writes it (launcher/settlement_journal.h gives the steps
// it allows); the sysop utility reads it to show what a character is owed.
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
//   EWCASINO SETTLEMENT 2       the form and its version
//   stage open|settling         see below
//   node N                      the node of the visit
//   player P                    the host player number (record P + 1)
//   alias HEX                   the caller's gameAlias, as hexadecimal bytes
//   before HEX                  the 61-byte record before the visit
//   left HEX                    the record as the launcher left it for the
//                               casino (before, or before with sessionNet 1)
//   log N                       the size of the visit log (ewcasino.log)
//                               when the visit opened
//   host HAND BANK VALUE        the host record's goldInHand, goldInBank and
//                               passThrough when the visit opened: the
//                               casino starts from them, so the visit's
//                               change is the saved figures less these
// and in the settling stage also:
//   saved HEX                   the record as the casino last saved it: the
//                               figures the visit is settled from
//   send H B V H B V | none     the host's figures as read before the gold
//                               goes back, and the figures the bridge is to
//                               write: those plus the visit's change
//   news N                      the size of the host's lognow.txt before
//                               the news of the visit
//   done [gold] [daynet] [news] [logged]   the steps finished, noted when
//                               the settlement stops short of its end
//
// Each change appends the whole journal to the file again, and the journal
// is the file's last whole copy, so a kill, a power cut or a full disk
// leaves the old journal or the new one, never a mix: a copy cut short
// shows by its number of lines, by a line that does not read, or by its
// last line end missing at the end of the file. A file holding no whole
// copy at all (empty, or its first copy cut short) was never a journal the
// casino ran under, and owes nothing. (Appending spares the file system
// what replacing the file by a rename costs at every step: the old file's
// blocks freed and the new one written out at once.)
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

// The host's figures before the gold goes back, and what the bridge writes.
struct HostSend {
  HostGold from;
  HostGold to;
  bool operator==(const HostSend&) const = default;
};

struct SettlementJournal {
  enum class Stage { kOpen, kSettling };
  Stage stage = Stage::kOpen;
  int nodeNumber = 0;
  int hostPlayerNumber = 0;
  std::string gameAlias;
  CasinoPlayer before;
  CasinoPlayer left;
  int64_t logOffset = 0;
  HostGold hostBefore;
  // The settling stage.
  CasinoPlayer saved;
  std::optional<HostSend> sending;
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

// True when the file's bytes hold no whole copy: none at all, or the start
// of a first copy cut short.
bool HoldsNoWholeCopy(const std::string& contents);

// The record's journal in the working directory; nothing when there is none,
// or when the file holds no whole copy (HoldsNoWholeCopy) or is a symbolic
// link (never followed), which `noWholeCopy` then tells apart. Throws
// FileError when it cannot be read or holds anything else.
std::optional<SettlementJournal> ReadJournal(int recordNumber, bool* noWholeCopy = nullptr);
