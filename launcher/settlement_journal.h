// The launcher's side of the settlement journal (shared/settlement_journal.h
// gives its file): writing and removing it, and what each copy allows.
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
//           carriedHostValue into the host record. When it may have run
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

#include "shared/settlement_journal.h"

// Puts the journal in place of the record's journal (appended whole). Throws
// FileError, leaving the journal as it was, when that fails.
void WriteJournal(int recordNumber, const SettlementJournal& journal);

// Removes the record's journal (none is fine). Throws FileError.
void RemoveJournal(int recordNumber);
