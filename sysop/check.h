// quillby check HOSTDIR [--user NAME]: every problem a caller or the sysop
// would meet, one line each on standard error with its remedy, looked for
// without changing anything. Exit status 0 only when a caller can play.
#pragma once

#include <string>
#include <vector>

int CheckCommand(const std::vector<std::string>& args);
