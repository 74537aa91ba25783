// Signals during a door session.
//
// SIGHUP and SIGTERM (how BBS software says the caller has gone) are only
// noted; the kit acts on the note at its next poll, so no file write is ever
// cut in half. A fatal signal puts the terminal back before the process dies.
#pragma once

#include <termios.h>

// Installs the handlers (once per process; later calls do nothing).
void InstallSessionSignals();
// True once SIGHUP, SIGTERM or SIGINT has arrived.
bool HangupSignalled();
// Readable once one of them has arrived (-1 before InstallSessionSignals);
// a wait polls it beside the line.
int HangupWakeFd();
// Terminal modes a fatal signal restores; Forget takes the entry out again.
void RememberTerminalModes(int fd, const struct termios& modes);
void ForgetTerminalModes(int fd);
