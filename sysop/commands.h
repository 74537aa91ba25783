// quillby's commands, for scripts and packages: the menu's installation and
// removal without a screen, and views of the running casino. Each writes one
// line per action on standard output and its problems on standard error, and
// ends with exit status 0 or 1; none of them waits for a key.
//
//   install HOSTDIR [--sysop NAME] [--bbs NAME]   as the menu's Install
//   upgrade HOSTDIR               the programs, zendel and the art renewed
//   remove HOSTDIR [--purge]      the list entry out; with --purge all of it
//   check HOSTDIR [--user NAME]   every problem a caller or the sysop would meet
//   who HOSTDIR                   the characters in the casino now
//   report HOSTDIR [--days N]     the visit log's days, wins and losses
//   bulletin HOSTDIR FILE         high rollers and the day's wins, for the BBS
#pragma once

#include <string>
#include <vector>

// True when `command` is one of the commands above.
bool IsSysopCommand(const std::string& command);
// Runs the command in args[0] with its arguments; the exit status.
int RunSysopCommand(const std::vector<std::string>& args, const std::string& programDir);
