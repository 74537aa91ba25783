#include "sysop/command_line.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/utility.h"

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
}

void Problem(const std::string& line) {
  std::fflush(stdout);
  std::fputs(("quillby: " + line + "\n").c_str(), stderr);
}

CommandWords ParseWords(const std::vector<std::string>& args, size_t positional,
                        const std::set<std::string>& valued, const std::set<std::string>& flags) {
  CommandWords words;
  const std::string usage = "see quillby --help for the command's form";
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string& word = args[i];
    if (word.starts_with("--")) {
      if (flags.count(word)) {
        words.options[word] = "";
      } else if (valued.count(word)) {
        if (i + 1 >= args.size())
          throw Failure{std::nullopt, args[0] + " " + word + " needs a value: " + usage};
        words.options[word] = args[++i];
      } else {
        throw Failure{std::nullopt, args[0] + " does not take " + word + ": " + usage};
      }
    } else {
      words.positional.push_back(word);
    }
  }
  if (words.positional.size() != positional)
    throw Failure{std::nullopt, args[0] + " takes " +
                                    (positional == 1 ? std::string("HOSTDIR") : "HOSTDIR FILE") +
                                    ": " + usage};
  return words;
}

std::string HostDirectory(const std::string& given) {
  std::string dir = std::filesystem::absolute(given).lexically_normal();
  while (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  if (HasBlanks(dir))
    throw Failure{std::nullopt, dir +
                                    ": the path holds blanks, which the batch file cannot quote: "
                                    "use a host directory without blanks"};
  return dir;
}

void RequireDirectory(const std::string& dir) {
  struct stat st;
  if (stat(dir.c_str(), &st) != 0) throw Failure{FileCondition::Other, FailureLine(dir, errno)};
  if (!S_ISDIR(st.st_mode)) throw Failure{FileCondition::Other, FailureLine(dir, ENOTDIR)};
}

void RequireInstalled(const std::string& hostDir) {
  RequireDirectory(hostDir);
  if (!CasinoInstalled(hostDir)) throw Failure{std::nullopt, NoInstalledCasino(hostDir)};
}
