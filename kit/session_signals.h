// Signals during a door session.
//
// SIGHUP and SIGTERM (how BBS software says the caller has gone) are only
// noted; the kit acts on the note at its next poll, so no file write is ever
// cut in half. The parent's end is noted the same way: the kernel sends
// SIGHUP when the program that started the door goes. A fatal signal puts
// the terminal back before the process dies.
#pragma once

// Installs the handlers and the parent watch (once per process; later calls
// do nothing).
void InstallSessionSignals();
// True once SIGHUP, SIGTERM or SIGINT has arrived, or the parent has gone.
bool HangupSignalled();
// Readable once one of them has arrived (-1 before InstallSessionSignals);
// a wait polls it beside the line.
int HangupWakeFd();
