// Signals during a door session.
//
// SIGHUP and SIGTERM (how BBS software says the caller has gone) are only
// noted; the kit acts on the note at its next poll, so no file write is ever
// cut in half. The parent's end is noted the same way: the kernel sends
// SIGHUP when the program that started the door goes. A fatal signal puts
// the terminal back before the process dies.
#pragma once

#include <sys/types.h>

// Installs the handlers and the parent watch (once per process; later calls
// do nothing).
void InstallSessionSignals();
// True once SIGHUP, SIGTERM or SIGINT has arrived, or the parent has gone.
bool HangupSignalled();
// Readable once one of them has arrived (-1 before InstallSessionSignals);
// a wait polls it beside the line.
int HangupWakeFd();
// From now on SIGHUP and SIGTERM are also passed on, each once, to the
// process group `group`: a BBS tells only the program it started that the
// caller has gone, and the doors that program runs in its group must learn it
// too. The group's copy that reaches this process changes nothing.
void PassHangupToGroup(pid_t group);
