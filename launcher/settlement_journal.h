// The launcher's side of the settlement journal (shared/settlement_journal.h
// gives its file): writing and removing it, and what each copy allows.
//
// Durability: the kernel puts writes on the disk in any order, so every
// step is written ahead and waited for (platform/durable_file.h). A copy of
// the journal is on the disk before the step it allows; a record file, the
// news and the log are on the disk before the journal says they are
// written, or goes away, unless a copy carries it whole (the settling copy
// holds the casino's last save); the directory is synced after the journal
// is created or removed. After a power cut at any moment the next visit finds
// the visit not settled (and settles it once) or settled (and leaves it).
//
// Invariants:
// - Only a launcher holding the kernel lock on the record's bytes of
//   CASINO.PLY (launcher.h) reads or writes the record's journal; the lock
//   is free only once the launcher and every program it started have ended.
// - "open" is on the disk before the casino runs, and the record as left
//   for the casino before it. When the casino has ended the record either
//   still equals `left` (the casino never saved: `before` is put back and
//   nothing is settled) or holds the casino's last save, which becomes
//   `saved` in the "settling" stage; from that copy on, `saved` is taken
//   from the journal only, so CASINO.PLY need not be on the disk first.
// - The visit's change is `saved`'s goldInHand and goldInBank less the
//   `host` figures of before the visit. The gold goes back by difference:
//   the host record is read as it is now and the bridge writes it plus the
//   change, so a change the host made since the visit stays. The "send"
//   note names both before the bridge runs.
// - In "settling" every step may be done again safely, so a step noted as
//   not done is redone by the next visit before it plays:
//   gold:   the host record is read first: holding the send's `to` it is
//           done; holding its `from` (or with no send noted) it is sent;
//           holding neither, the host has moved the gold on since the
//           bridge wrote it, and it is left. A bridge run that failed with
//           the record unchanged takes the send back, so the next visit
//           applies the change to whatever the host holds then.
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

// Puts the journal in place of the record's journal (appended whole) and
// waits for it to be on the disk. Throws FileError when that fails; the
// journal read back is then the old one or, at worst, this one.
void WriteJournal(int recordNumber, const SettlementJournal& journal);

// WriteJournal for a record that has none yet, its directory entry synced.
void CreateJournal(int recordNumber, const SettlementJournal& journal);

// Removes the record's journal (none is fine) and syncs the directory when
// there was one. Throws FileError.
void RemoveJournal(int recordNumber);
