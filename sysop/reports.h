// The sysop's views of the casino, none of which changes it:
//   who HOSTDIR                the characters in the casino now
//   report HOSTDIR [--days N]  the visit log's days, wins and losses
//   bulletin HOSTDIR FILE      high rollers and the day's wins, for the BBS
// Each takes the command's words (its name first) and returns the exit
// status; problems are thrown as Failure. report and bulletin also take
// --today YYYY-MM-DD, the day they end with in place of the clock's.
#pragma once

#include <string>
#include <vector>

int WhoCommand(const std::vector<std::string>& args);
int ReportCommand(const std::vector<std::string>& args);
int BulletinCommand(const std::vector<std::string>& args);
