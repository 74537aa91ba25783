#include "sysop/commands.h"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/casino_player.h"
#include "shared/file_names.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "sysop/casino_state.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/odds.h"
#include "sysop/utility.h"

namespace {

void Say(const std::string& line) {
  std::fputs((line + "\n").c_str(), stdout);
}

void Problem(const std::string& line) {
  std::fflush(stdout);
  std::fputs(("quillby: " + line + "\n").c_str(), stderr);
}

// A command's words: the positional ones in order, and the options with
// their values ("--purge" has none).
struct CommandWords {
  std::vector<std::string> positional;
  std::map<std::string, std::string> options;
};

// Takes the words apart; refuses an option the command does not know, one
// without its value and a wrong number of positional words.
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

// The host directory as an absolute path without a trailing separator: the
// batch file changes into it from anywhere.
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
  if (!CasinoInstalled(hostDir))
    throw Failure{std::nullopt, hostDir +
                                    " holds no installed casino (ewcasino/config.dat): install it "
                                    "with quillby install " +
                                    hostDir};
}

InstallOutput CommandOutput() {
  return {Say, [] {},
          [](const std::string& file, const std::string& folder, bool) {
            Say("Copying " + file + " to " + folder);
          }};
}

// The end of an installation or upgrade: its copies that failed, or success.
int InstallEnd(const InstallResult& result, const std::string& hostDir, const std::string& done) {
  if (result.failed.empty()) {
    Say(done);
    return 0;
  }
  for (const std::string& copy : result.failed) Problem("Could not copy " + copy);
  for (const std::string& detail : result.details) Problem(detail);
  Problem("Installation NOT complete: " + IntText(static_cast<int>(result.failed.size())) + " of " +
          IntText(static_cast<int>(result.copies)) + " files were not copied.");
  Problem("Nothing was changed in " + hostDir + ".");
  return 1;
}

int InstallCommand(const std::vector<std::string>& args, const std::string& programDir) {
  const CommandWords words = ParseWords(args, 1, {"--sysop", "--bbs"}, {});
  InstallRequest request;
  request.packagePlaces = PackagePlaces(programDir);
  const std::string hostDir = HostDirectory(words.positional[0]);
  // The names: given, else as installed, else the package's form.
  std::string configPath = JoinPath(CasinoDirOf(hostDir), kCasinoConfigFile);
  if (!CasinoInstalled(hostDir)) {
    configPath.clear();
    for (const std::string& place : request.packagePlaces) {
      const std::string path = ResolvePath(JoinPath(place, kCasinoConfigFile));
      if (access(path.c_str(), R_OK) == 0) {
        configPath = path;
        break;
      }
    }
  }
  if (!configPath.empty()) {
    try {
      request.config = ReadCasinoConfig(ResolvePath(configPath));
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  } else if (!words.options.count("--sysop") || !words.options.count("--bbs")) {
    throw Failure{FileCondition::Other, "config.dat not found in " +
                                            LookedIn(request.packagePlaces) +
                                            ": give --sysop and --bbs, or run quillby where the "
                                            "installation package is"};
  }
  if (words.options.count("--sysop")) request.config.sysopName = words.options.at("--sysop");
  if (words.options.count("--bbs")) request.config.bbsName = words.options.at("--bbs");
  request.config.sysopName = LineSafeText(request.config.sysopName);
  request.config.bbsName = LineSafeText(request.config.bbsName);
  request.config.hostDir = hostDir;
  const InstallResult result = InstallCasino(request, CommandOutput());
  return InstallEnd(result, hostDir, "Installation Complete!");
}

int UpgradeCommand(const std::vector<std::string>& args, const std::string& programDir) {
  const CommandWords words = ParseWords(args, 1, {}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireInstalled(hostDir);
  InstallRequest request;
  request.packagePlaces = PackagePlaces(programDir);
  request.config.hostDir = hostDir;
  request.upgrade = true;
  const InstallResult result = InstallCasino(request, CommandOutput());
  return InstallEnd(result, hostDir,
                    "Upgrade complete: config.dat, ewcasino.cfg, CASINO.PLY, the journals and "
                    "the log are kept.");
}

// Why a purge must wait: the first open visit, named; empty when none is open.
std::string OpenVisitText(const std::string& casinoDir) {
  struct stat st;
  if (stat(casinoDir.c_str(), &st) != 0) return "";
  for (const OpenVisit& visit : OpenVisits(casinoDir)) {
    if (!visit.journalFile.empty()) return BaseName(visit.journalFile) + " is still open";
    return "record " + IntText(visit.recordNumber) + " of CASINO.PLY is locked by a visit";
  }
  return "";
}

void RemovePath(const std::string& path, const std::string& shown) {
  std::error_code error;
  if (std::filesystem::remove_all(path, error) == static_cast<std::uintmax_t>(-1) || error)
    throw Failure{FileCondition::Other, FailureLine("cannot remove " + path, error.value())};
  Say("Removed " + shown + ".");
}

int RemoveCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {}, {"--purge"});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireDirectory(hostDir);
  const bool purge = words.options.count("--purge") != 0;
  const std::string casinoDir = CasinoDirOf(hostDir);
  if (purge) {
    try {
      const std::string open = OpenVisitText(casinoDir);
      if (!open.empty())
        throw Failure{std::nullopt, casinoDir + ": a visit is open (" + open +
                                        "): purge once the caller has left and the visit is "
                                        "settled; nothing was changed"};
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  }
  const std::string list = ResolvePath(JoinPath(hostDir, kAddOnListFile));
  if (access(list.c_str(), F_OK) != 0) {
    Say(list + " is missing: there is no list entry to remove.");
  } else {
    try {
      Say(RemoveListEntry(hostDir) ? "Removed the casino from 3rdparty.dat."
                                   : "3rdparty.dat does not list the casino: nothing to remove.");
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  }
  if (!purge) return 0;
  struct stat st;
  if (lstat(casinoDir.c_str(), &st) == 0) RemovePath(casinoDir, casinoDir + " and all it held");
  for (const char* name : {kBatchFile, "zendel", "zendel.com", "uinstll.dat"}) {
    const std::string path = ResolvePath(JoinPath(hostDir, name));
    if (lstat(path.c_str(), &st) == 0) RemovePath(path, path);
  }
  return 0;
}

// The time as the visit log shows it.
std::string LocalTimeText(time_t when) {
  struct tm local;
  localtime_r(&when, &local);
  char text[32];
  std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// A name of CASINO.PLY without its padding.
std::string RecordName(const CasinoPlayer& record) {
  return TrimmedText(LineSafeText(record.playerName), " ");
}

int WhoCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireInstalled(hostDir);
  std::vector<OpenVisit> visits;
  try {
    visits = OpenVisits(CasinoDirOf(hostDir));
  } catch (const FileError& error) {
    throw Failure{FileCondition::Other, FailureLine(error)};
  }
  int playing = 0;
  for (const OpenVisit& visit : visits) {
    if (!visit.locked) continue;  // a settlement owed: quillby check tells of it
    ++playing;
    const std::string node = visit.journal ? IntText(visit.journal->nodeNumber) : "?";
    const std::string since =
        visit.journalTime != 0 ? "since " + LocalTimeText(visit.journalTime) : "since ?";
    const std::string state =
        visit.journal && visit.journal->stage == SettlementJournal::Stage::kSettling ? ", settling"
                                                                                     : "";
    Say("node " + node + "  " + RecordName(visit.record) + "  " + since + "  gold " +
        IntText(visit.record.goldInHand) + " in hand, " + IntText(visit.record.goldInBank) +
        " in the bank" + state);
  }
  if (playing == 0) Say("Nobody is in the casino.");
  return 0;
}

// One line of the visit log (launcher's line form), taken apart.
struct LoggedVisit {
  std::string date;  // YYYY-MM-DD
  std::string time;  // hh:mm:ss
  int node = 0;
  int player = 0;
  std::string name;  // as the log writes it, escapes and all
  std::string ended;
  long long net = 0;
};

std::optional<LoggedVisit> ParseLogLine(const std::string& line) {
  LoggedVisit visit;
  if (line.size() < 20 || line[4] != '-' || line[10] != ' ') return std::nullopt;
  visit.date = line.substr(0, 10);
  visit.time = line.substr(11, 8);
  int used = 0;
  if (std::sscanf(line.c_str() + 19, " node %d player %d \"%n", &visit.node, &visit.player,
                  &used) != 2 ||
      used == 0)
    return std::nullopt;
  size_t at = 19 + static_cast<size_t>(used);
  while (at < line.size() && line[at] != '"') {
    if (line[at] == '\\' && at + 1 < line.size()) visit.name += line[at++];
    visit.name += line[at++];
  }
  if (at >= line.size()) return std::nullopt;
  char ended[16];
  long long a, b, c, d;
  if (std::sscanf(line.c_str() + at + 1, " ended %15s gold %lld+%lld -> %lld+%lld net %lld", ended,
                  &a, &b, &c, &d, &visit.net) != 6)
    return std::nullopt;
  visit.ended = ended;
  return visit;
}

// Calls `visit` for every line of the visit log that reads, holding one
// piece of the file and one line at a time; a line longer than any the
// launcher writes is passed over.
void ForEachLoggedVisit(const std::string& path,
                        const std::function<void(const LoggedVisit&)>& visit) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    if (errno == ENOENT) return;
    throw FileError("open", path, errno);
  }
  char buffer[65536];
  std::string line;
  bool tooLong = false;
  for (;;) {
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      const int err = errno;
      close(fd);
      throw FileError("read", path, err);
    }
    for (ssize_t i = 0; i < n; ++i) {
      const char c = buffer[i];
      if (c == '\n') {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (!tooLong)
          if (std::optional<LoggedVisit> logged = ParseLogLine(line)) visit(*logged);
        line.clear();
        tooLong = false;
      } else if (line.size() < kLongestTextLine) {
        line += c;
      } else {
        tooLong = true;
      }
    }
    if (n == 0) break;
  }
  close(fd);
}

// The local date `daysBack` days before today, as the log writes dates.
std::string DateBefore(int daysBack) {
  using namespace std::chrono;
  const std::string today = SystemClock().DateAndTime().substr(0, 10);
  const year_month_day now{year{std::stoi(today.substr(0, 4))},
                           month{static_cast<unsigned>(std::stoi(today.substr(5, 2)))},
                           day{static_cast<unsigned>(std::stoi(today.substr(8, 2)))}};
  const year_month_day then{sys_days{now} - days{daysBack}};
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(then.year()),
                static_cast<unsigned>(then.month()), static_cast<unsigned>(then.day()));
  return text;
}

const char* const kEndings[] = {"left", "time", "idle", "carrier", "sysop", "error", "busy"};

struct DayFigures {
  int visits = 0;
  std::set<int> callers;
  std::map<std::string, int> ended;
  long long won = 0;   // by callers
  long long lost = 0;  // by callers
};

// The `count` biggest of the visits offered, biggest first.
class Biggest {
 public:
  Biggest(size_t count, bool wins) : count_(count), wins_(wins) {}
  void Offer(const LoggedVisit& visit) {
    const long long amount = wins_ ? visit.net : -visit.net;
    if (amount <= 0) return;
    auto at = std::find_if(best_.begin(), best_.end(),
                           [&](const LoggedVisit& v) { return (wins_ ? v.net : -v.net) < amount; });
    best_.insert(at, visit);
    if (best_.size() > count_) best_.pop_back();
  }
  const std::vector<LoggedVisit>& visits() const { return best_; }

 private:
  size_t count_;
  bool wins_;
  std::vector<LoggedVisit> best_;
};

std::string PadLeft(const std::string& text, size_t width) {
  return text.size() >= width ? text : std::string(width - text.size(), ' ') + text;
}

std::string PadRight(const std::string& text, size_t width) {
  return text.size() >= width ? text : text + std::string(width - text.size(), ' ');
}

std::string Number(long long value) {
  return std::to_string(value);
}

std::string LogPath(const std::string& hostDir) {
  return ResolvePath(JoinPath(CasinoDirOf(hostDir), kVisitLogFile));
}

int ReportCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {"--days"}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  int days = 7;
  if (words.options.count("--days")) {
    const std::string& text = words.options.at("--days");
    days = 0;
    for (char c : text) days = c >= '0' && c <= '9' && days < 100000 ? days * 10 + (c - '0') : -1;
    if (text.empty() || days < 1)
      throw Failure{std::nullopt,
                    "report --days " + text + ": the number of days is a whole number from 1 up"};
  }
  RequireInstalled(hostDir);
  const std::string first = DateBefore(days - 1);
  const std::string last = DateBefore(0);
  std::map<std::string, DayFigures> perDay;
  Biggest wins(5, true), losses(5, false);
  try {
    ForEachLoggedVisit(LogPath(hostDir), [&](const LoggedVisit& visit) {
      if (visit.date < first || visit.date > last) return;
      DayFigures& day = perDay[visit.date];
      ++day.visits;
      day.callers.insert(visit.player);
      ++day.ended[visit.ended];
      if (visit.net > 0) day.won += visit.net;
      if (visit.net < 0) day.lost -= visit.net;
      wins.Offer(visit);
      losses.Offer(visit);
    });
  } catch (const FileError& error) {
    throw Failure{FileCondition::Other, FailureLine(error)};
  }
  Say("Visits from " + first + " to " + last + " (" + LogPath(hostDir) + ")");
  if (perDay.empty()) {
    Say("No visits in these " + IntText(days) + " days.");
    return 0;
  }
  Say(PadRight("date", 10) + PadLeft("visits", 8) + PadLeft("callers", 8) + PadLeft("won", 10) +
      PadLeft("lost", 10) + PadLeft("house", 10) + "  how they ended");
  for (const auto& [date, day] : perDay) {
    std::string ended;
    for (const char* ending : kEndings) {
      auto found = day.ended.find(ending);
      if (found == day.ended.end()) continue;
      ended += (ended.empty() ? "" : ", ") + std::string(ending) + " " + IntText(found->second);
    }
    Say(date + PadLeft(IntText(day.visits), 8) +
        PadLeft(IntText(static_cast<int>(day.callers.size())), 8) + PadLeft(Number(day.won), 10) +
        PadLeft(Number(day.lost), 10) + PadLeft(Number(day.lost - day.won), 10) + "  " + ended);
  }
  const auto list = [](const std::string& title, const char* verb,
                       const std::vector<LoggedVisit>& visits) {
    Say(title);
    if (visits.empty()) Say("  none");
    for (const LoggedVisit& v : visits)
      Say("  " + v.date + " " + v.time + " node " + IntText(v.node) + " \"" + v.name + "\" " +
          verb + " " + Number(v.net < 0 ? -v.net : v.net));
  };
  list("Biggest wins:", "won", wins.visits());
  list("Biggest losses:", "lost", losses.visits());
  return 0;
}

// A name as a bulletin shows it: host colour codes (a backtick and the
// character after it) dropped, control bytes as '?', and with `ascii` every
// byte outside printable ASCII too; at most `width` characters.
std::string BulletinName(const std::string& name, bool ascii, size_t width) {
  std::string shown;
  for (size_t i = 0; i < name.size() && shown.size() < width; ++i) {
    const unsigned char byte = static_cast<unsigned char>(name[i]);
    if (byte == '`') {
      ++i;
    } else if (byte < 0x20 || byte == 0x7F || (ascii && byte > 0x7F)) {
      shown += '?';
    } else {
      shown += static_cast<char>(byte);
    }
  }
  return TrimmedText(shown, " ");
}

// The log's escapes (\xNN, \", \\) turned back into the name's bytes.
std::string LoggedName(const std::string& escaped) {
  std::string name;
  for (size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == '\\' && i + 3 < escaped.size() && escaped[i + 1] == 'x' &&
        std::isxdigit(static_cast<unsigned char>(escaped[i + 2])) &&
        std::isxdigit(static_cast<unsigned char>(escaped[i + 3]))) {
      name += static_cast<char>(std::stoi(escaped.substr(i + 2, 2), nullptr, 16));
      i += 3;
    } else if (escaped[i] == '\\' && i + 1 < escaped.size()) {
      name += escaped[++i];
    } else {
      name += escaped[i];
    }
  }
  return name;
}

struct BulletinFigures {
  std::vector<CasinoPlayer> rollers;  // richest first
  std::vector<LoggedVisit> wins;      // today's biggest first
  std::string today;
  std::map<int, std::string> loggedNames;  // by record number, as the log writes them
};

// A high roller's name: the whole of it from the log when a visit of the
// record is logged, else the record's own.
std::string RollerName(const BulletinFigures& figures, const CasinoPlayer& player) {
  auto logged = figures.loggedNames.find(player.recordNumber);
  return logged != figures.loggedNames.end() ? LoggedName(logged->second) : player.playerName;
}

constexpr size_t kRollers = 8;
constexpr size_t kWins = 5;
constexpr size_t kBulletinWidth = 78;

// The bulletin's lines, in code page 437 with ANSI colours or in plain ASCII;
// never wider than kBulletinWidth columns, at most 23 lines.
std::vector<std::string> BulletinLines(const BulletinFigures& figures, bool ascii) {
  const auto colour = [ascii](const char* sgr) { return ascii ? std::string() : std::string(sgr); };
  const std::string across(kBulletinWidth - 2, ascii ? '=' : '\xCD');
  const std::string rule(kBulletinWidth, ascii ? '-' : '\xC4');
  const std::string side = ascii ? "|" : "\xBA";
  const std::string title = "Ember Wyvern Casino  -  High Rollers";
  const size_t left = (kBulletinWidth - 2 - title.size()) / 2;
  std::vector<std::string> lines;
  lines.push_back(colour("\x1b[0m\x1b[2J\x1b[H\x1b[1;33m") + (ascii ? "+" : "\xC9") + across +
                  (ascii ? "+" : "\xBB"));
  lines.push_back(side + colour("\x1b[1;37m") + std::string(left, ' ') + title +
                  std::string(kBulletinWidth - 2 - left - title.size(), ' ') +
                  colour("\x1b[1;33m") + side);
  lines.push_back((ascii ? "+" : "\xC8") + across + (ascii ? "+" : "\xBC"));
  lines.push_back(colour("\x1b[0;36m") + "  #  " + PadRight("Name", 17) + PadLeft("In hand", 18) +
                  PadLeft("In the bank", 18) + PadLeft("Total", 18));
  lines.push_back(colour("\x1b[0;35m") + rule);
  int rank = 0;
  for (const CasinoPlayer& p : figures.rollers) {
    ++rank;
    const long long total = static_cast<long long>(p.goldInHand) + p.goldInBank;
    lines.push_back(colour(rank == 1 ? "\x1b[1;33m" : "\x1b[0;32m") + PadLeft(IntText(rank), 3) +
                    "  " + PadRight(BulletinName(RollerName(figures, p), ascii, 17), 17) +
                    PadLeft(IntText(p.goldInHand), 18) + PadLeft(IntText(p.goldInBank), 18) +
                    PadLeft(Number(total), 18));
  }
  if (figures.rollers.empty()) lines.push_back(colour("\x1b[0;32m") + "     No players yet.");
  lines.push_back("");
  lines.push_back(colour("\x1b[0;36m") + "  Today's biggest wins (" + figures.today + ")");
  lines.push_back(colour("\x1b[0;35m") + rule);
  for (const LoggedVisit& v : figures.wins)
    lines.push_back(colour("\x1b[0;32m") + "     " + v.time.substr(0, 5) + "  " +
                    PadRight(BulletinName(LoggedName(v.name), ascii, 30), 32) + "won " +
                    colour("\x1b[1;37m") + PadLeft(Number(v.net), 12) + colour("\x1b[0;32m") +
                    " gold");
  if (figures.wins.empty()) lines.push_back(colour("\x1b[0;32m") + "     No wins yet today.");
  lines.back() += colour("\x1b[0m");
  return lines;
}

void WriteBulletin(const std::string& path, const std::vector<std::string>& lines) {
  try {
    ReplaceFileExactly(path, kOwnerWritableFileMode,
                       [&lines](const std::string& temp) { WriteTextLines(temp, lines); });
  } catch (const FileError& error) {
    throw Failure{FileCondition::Other, FailureLine(error)};
  }
  Say("Wrote " + path + " (" + IntText(static_cast<int>(lines.size())) + " lines).");
}

// FILE with its extension (if any) replaced by .asc.
std::string AsciiTwin(const std::string& file) {
  const size_t slash = file.rfind('/');
  const size_t dot = file.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return file + ".asc";
  return file.substr(0, dot) + ".asc";
}

int BulletinCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 2, {}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireInstalled(hostDir);
  const std::string file = words.positional[1];
  if (AsciiTwin(file) == file)
    throw Failure{std::nullopt, file + ": the bulletin's plain twin takes the name " + file +
                                    ": give the bulletin another extension (.ans)"};
  BulletinFigures figures;
  figures.today = DateBefore(0);
  Biggest wins(kWins, true);
  try {
    const std::string players = ResolvePath(JoinPath(CasinoDirOf(hostDir), kCasinoPlayerFile));
    if (access(players.c_str(), F_OK) == 0) {
      const RecordFile records(players, casino_player_layout::kSize,
                               RecordFile::Open::ExistingOnly);
      const int64_t count = records.RecordCount();
      for (int64_t n = 0; n < count; ++n) {
        const CasinoPlayer p = DecodeCasinoPlayer(records.Read(n));
        if (p.recordNumber == 0) continue;
        const auto richer = [](const CasinoPlayer& a, const CasinoPlayer& b) {
          return static_cast<long long>(a.goldInHand) + a.goldInBank >
                 static_cast<long long>(b.goldInHand) + b.goldInBank;
        };
        figures.rollers.insert(
            std::upper_bound(figures.rollers.begin(), figures.rollers.end(), p, richer), p);
        if (figures.rollers.size() > kRollers) figures.rollers.pop_back();
      }
    }
    // CASINO.PLY keeps 15 characters of a name; the log has it whole.
    ForEachLoggedVisit(LogPath(hostDir), [&](const LoggedVisit& visit) {
      if (visit.date == figures.today) wins.Offer(visit);
      figures.loggedNames[visit.player + 1] = visit.name;
    });
  } catch (const FileError& error) {
    throw Failure{FileCondition::Other, FailureLine(error)};
  }
  figures.wins = wins.visits();
  WriteBulletin(file, BulletinLines(figures, false));
  WriteBulletin(AsciiTwin(file), BulletinLines(figures, true));
  return 0;
}

// What check found: each problem a line with its remedy.
struct Findings {
  std::vector<std::string> problems;
  void Add(const std::string& problem) {
    problems.push_back(problem);
    Problem(problem);
  }
};

bool IsRegularFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

// What a program writes on standard output, its first 4096 bytes; nothing
// when it cannot run or does not end well. Started directly, never through a
// shell, with its input and errors on /dev/null.
std::optional<std::string> OutputOf(const std::vector<std::string>& argv) {
  int pipeFds[2];
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return std::nullopt;
  std::vector<char*> args;
  for (const std::string& arg : argv) args.push_back(const_cast<char*>(arg.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(pipeFds[1], STDOUT_FILENO);
    const int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(null, STDERR_FILENO);
    execv(args[0], args.data());
    _exit(127);
  }
  close(pipeFds[1]);
  std::string out;
  char buffer[256];
  for (ssize_t n; out.size() < 4096 && (n = read(pipeFds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) break;
    out.append(buffer, static_cast<size_t>(n));
  }
  close(pipeFds[0]);
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return std::nullopt;
  return out;
}

// The first line a program writes for --version; empty when it cannot run.
std::string VersionOf(const std::string& program) {
  const std::optional<std::string> out = OutputOf({program, "--version"});
  return out ? out->substr(0, out->find('\n')) : "";
}

// A user's ids and groups, as id(1) gives them: quillby is linked
// statically, where the C library cannot load the system's user databases.
struct UserIds {
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;
};

std::optional<UserIds> UserNamed(const std::string& name) {
  const auto numbers = [&name](const char* option) {
    std::vector<long> values;
    const std::optional<std::string> out = OutputOf({"/usr/bin/id", option, "--", name});
    if (!out) return values;
    long value = -1;
    for (char c : *out) {
      if (c >= '0' && c <= '9') {
        value = (value < 0 ? 0 : value * 10) + (c - '0');
      } else if (value >= 0) {
        values.push_back(value);
        value = -1;
      }
    }
    return values;
  };
  const std::vector<long> uid = numbers("-u"), gid = numbers("-g"), groups = numbers("-G");
  if (uid.size() != 1 || gid.size() != 1) return std::nullopt;
  UserIds ids{static_cast<uid_t>(uid[0]), static_cast<gid_t>(gid[0]), {}};
  for (long group : groups) ids.groups.push_back(static_cast<gid_t>(group));
  return ids;
}

// Whether the user may have the accesses in `mode` (R_OK, W_OK, X_OK) to
// `path`, asked in a child that takes on the user's identity and groups.
bool UserMay(const UserIds& user, const std::string& path, int mode) {
  const pid_t pid = fork();
  if (pid == 0) {
    if (setgroups(user.groups.size(), user.groups.data()) != 0 || setgid(user.gid) != 0 ||
        setuid(user.uid) != 0)
      _exit(2);
    _exit(access(path.c_str(), mode) == 0 ? 0 : 1);
  }
  int status = 0;
  if (pid < 0 || waitpid(pid, &status, 0) != pid) return false;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void CheckHostFiles(const std::string& hostDir, Findings& findings) {
  const std::string players = ResolvePath(JoinPath(hostDir, kHostPlayerFile));
  struct stat st;
  if (stat(players.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    findings.Add(hostDir + " holds no player.dat: is it the Wyrmhold directory?");
  } else if (st.st_size == 0 || st.st_size % host_player_layout::kSize != 0) {
    findings.Add(players + " is " + Number(st.st_size) + " bytes, not whole records of " +
                 IntText(static_cast<int>(host_player_layout::kSize)) +
                 ": restore it from the host game's backup");
  }
  const std::string list = ResolvePath(JoinPath(hostDir, kAddOnListFile));
  int entries = 0;
  try {
    const std::vector<std::string> lines = ReadTextLines(list);
    for (size_t i = 0; i + 1 < lines.size(); ++i)
      if (lines[i] == kAddOnListCall && lines[i + 1] == kEntryName) ++entries;
  } catch (const FileError& error) {
    if (error.errnum() != ENOENT) findings.Add(FailureLine(error));
  }
  if (entries != 1)
    findings.Add(list + " lists the casino " + IntText(entries) + " times: run quillby remove " +
                 hostDir + ", then quillby install " + hostDir);
}

void CheckBatchFile(const CasinoConfig& config, Findings& findings) {
  const std::string path = ResolvePath(JoinPath(config.hostDir, kBatchFile));
  const std::vector<std::string> expected = {"@echo off",
                                             "copy %1 " + config.casinoDir + " >nul",
                                             "copy player.dat " + config.casinoDir + " >nul",
                                             "cd " + config.casinoDir,
                                             "tarnlip %1",
                                             "cd " + config.hostDir,
                                             "zendel <nul"};
  try {
    if (ReadTextLines(path) != expected)
      findings.Add(path + " does not run the casino in " + config.casinoDir +
                   ": run quillby install " + config.hostDir + " to write it again");
  } catch (const FileError& error) {
    findings.Add(FailureLine(error) + "; quillby install " + config.hostDir + " writes it");
  }
}

void CheckPrograms(const std::string& hostDir, const std::string& casinoDir, Findings& findings) {
  const std::string version = VersionOf("/proc/self/exe");
  const std::string ours = version.substr(version.rfind(' ') + 1);
  for (const auto& [name, dir] :
       std::vector<std::pair<std::string, std::string>>{{"vexmoor", casinoDir},
                                                        {"tarnlip", casinoDir},
                                                        {"pelvan", casinoDir},
                                                        {"quillby", casinoDir},
                                                        {"zendel", hostDir}}) {
    const std::string path = ResolvePath(JoinPath(dir, name));
    const std::string remedy = ": run quillby upgrade " + hostDir;
    if (!IsRegularFile(path)) {
      findings.Add(path + " is missing" + remedy);
    } else if (access(path.c_str(), X_OK) != 0) {
      findings.Add(path + " is not executable" + remedy);
    } else {
      const std::string theirs = VersionOf(path);
      if (theirs != name + " (Ember Wyvern Casino) " + ours)
        findings.Add(path + " is " +
                     (theirs.empty() ? "not a program of this casino"
                                     : "version " + theirs.substr(theirs.rfind(' ') + 1)) +
                     ", not quillby's " + ours + remedy);
    }
  }
}

// The options file against the editor's ranges, and its table's return.
std::string CheckOptions(const std::string& casinoDir, Findings& findings) {
  const std::string path = ResolvePath(JoinPath(casinoDir, kGameOptionsFile));
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) {
    findings.Add(path + " is missing: run quillby in " + casinoDir +
                 " and set the game options (S)");
    return "";
  }
  if (st.st_size < static_cast<off_t>(game_options_layout::kSize)) {
    findings.Add(path + " is " + Number(st.st_size) + " bytes, not a 36-byte options record: " +
                 "set the game options again with quillby (S) in " + casinoDir);
    return "";
  }
  GameOptions options;
  try {
    const RecordFile file(path, game_options_layout::kSize, RecordFile::Open::ExistingOnly);
    options = ReadGameOptions(file);
  } catch (const FileError& error) {
    findings.Add(FailureLine(error));
    return "";
  }
  // The casino plays any table that pays every hand something and has no
  // negative limit; the shipped one lies below the editor's ranges on purpose.
  const bool pays = options.payTwoPair > 0 && options.payThreeOfKind > 0 &&
                    options.payStraight > 0 && options.payFlush > 0 && options.payFullHouse > 0 &&
                    options.payFourOfKind > 0 && options.payStraightFlush > 0 &&
                    options.payRoyalFlush > 0 && options.minWinningPair >= 2 &&
                    options.minWinningPair <= 14;
  if (!pays || options.baseBetLimit < 0 || options.baseWinLimit < 0 || options.dailyMinutes < 0) {
    findings.Add(path +
                 " holds a pay table or limits the casino cannot play by: open them with "
                 "quillby (S) in " +
                 casinoDir + ", which brings them into range, and save");
    return "";
  }
  return ReturnText(DrawPokerOdds(options));
}

void CheckUser(const std::string& userName, const CasinoConfig& config, Findings& findings) {
  const std::optional<UserIds> found = UserNamed(userName);
  if (!found) {
    findings.Add("there is no user " + userName + ": name the user the BBS runs its doors as");
    return;
  }
  const UserIds& user = *found;
  const std::string& host = config.hostDir;
  const std::string& casino = config.casinoDir;
  struct Need {
    std::string path;
    int mode;
    const char* what;
  };
  std::vector<Need> needs = {
      {host, R_OK | W_OK | X_OK, "read, write and enter"},
      {casino, R_OK | W_OK | X_OK, "read, write and enter"},
      {JoinPath(host, kHostPlayerFile), R_OK | W_OK, "read and write"},
      {JoinPath(host, kBatchFile), R_OK, "read"},
      {JoinPath(casino, kCasinoConfigFile), R_OK, "read"},
      {JoinPath(casino, kGameOptionsFile), R_OK, "read"},
      {JoinPath(casino, kEntranceArtFile), R_OK, "read"},
  };
  for (const char* program : {"vexmoor", "tarnlip", "pelvan"})
    needs.push_back({JoinPath(casino, program), R_OK | X_OK, "run"});
  needs.push_back({JoinPath(host, "zendel"), R_OK | X_OK, "run"});
  // The files the visits share, once they are there.
  for (const char* shared : {kCasinoPlayerFile, kVisitLogFile, kNewsLogFile}) {
    const std::string path =
        ResolvePath(JoinPath(std::string(shared) == kNewsLogFile ? host : casino, shared));
    if (access(path.c_str(), F_OK) == 0) needs.push_back({path, R_OK | W_OK, "read and write"});
  }
  for (const Need& need : needs) {
    const std::string path = ResolvePath(need.path);
    if (access(path.c_str(), F_OK) != 0) continue;  // reported as missing elsewhere
    if (!UserMay(user, path, need.mode))
      findings.Add(userName + " cannot " + need.what + " " + path + ": give the BBS's user " +
                   "access (chown or chgrp it to the BBS's group, chmod g+rw)");
  }
}

// What a journal no launcher holds still owes, for check's line.
std::string OwedText(const std::optional<SettlementJournal>& journal) {
  if (!journal) return "its journal reads again (it does not read now)";
  if (journal->stage == SettlementJournal::Stage::kOpen)
    return "the visit that ended without its settlement is put back";
  if (!journal->goldBack) return "its gold is back in player.dat";
  return "its day total and news are posted";
}

void CheckJournals(const std::string& casinoDir, Findings& findings) {
  try {
    for (const OpenVisit& visit : OpenVisits(casinoDir)) {
      if (visit.locked || visit.journalFile.empty()) continue;  // a visit in progress
      const std::string who = visit.journal
                                  ? "host player " + IntText(visit.journal->hostPlayerNumber) +
                                        " (\"" + RecordName(visit.record) + "\", node " +
                                        IntText(visit.journal->nodeNumber) + ")"
                                  : "the character of record " + IntText(visit.recordNumber);
      findings.Add(visit.journalFile + " is still open: " + who +
                   " is kept out of the casino until " + OwedText(visit.journal) +
                   "; it is finished at that character's next visit (tarnlip's report on "
                   "standard error says what stops it)");
    }
  } catch (const FileError& error) {
    findings.Add(FailureLine(error));
  }
}

// Per-node files that would stop a visit, leftovers of a stopped
// installation, and anything writable by others.
void CheckFolderEntries(const std::string& dir, bool casino, Findings& findings) {
  DIR* folder = opendir(dir.c_str());
  if (folder == nullptr) return;
  struct stat st;
  if (stat(dir.c_str(), &st) == 0 && (st.st_mode & S_IWOTH))
    findings.Add(dir + " is writable by others: chmod o-w " + dir);
  std::vector<std::string> names;
  while (const dirent* entry = readdir(folder)) names.push_back(entry->d_name);
  closedir(folder);
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    if (name == "." || name == "..") continue;
    const std::string path = JoinPath(dir, name);
    if (lstat(path.c_str(), &st) != 0) continue;
    const std::string lower = UpperText(name);
    const bool perNode = casino && (lower.starts_with("TEMP.") || lower.starts_with("WYRMTMP."));
    if (name.ends_with(".quillby-new")) {
      findings.Add(path + " is left from a stopped installation: remove it");
    } else if (perNode && !S_ISREG(st.st_mode)) {
      findings.Add(path + " is not a file, and the node's visits cannot write it: remove it");
    } else if (!S_ISLNK(st.st_mode) && (st.st_mode & S_IWOTH)) {
      findings.Add(path + " is writable by others: chmod o-w " + path);
    }
  }
}

int CheckCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {"--user"}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  RequireDirectory(hostDir);
  Findings findings;
  CheckHostFiles(hostDir, findings);
  const std::string casinoDir = CasinoDirOf(hostDir);
  std::string tableReturn;
  if (!CasinoInstalled(hostDir)) {
    findings.Add(hostDir +
                 " holds no installed casino (ewcasino/config.dat): install it with "
                 "quillby install " +
                 hostDir);
  } else {
    CasinoConfig config;
    try {
      config = ReadCasinoConfig(ResolvePath(JoinPath(casinoDir, kCasinoConfigFile)));
      if (config.hostDir != hostDir || config.casinoDir != casinoDir)
        findings.Add(JoinPath(casinoDir, kCasinoConfigFile) + " names " + config.hostDir + " and " +
                     config.casinoDir + ", not " + hostDir + " and " + casinoDir +
                     ": run quillby install " + hostDir);
    } catch (const FileError& error) {
      findings.Add(FailureLine(error) + "; quillby install " + hostDir + " writes it again");
    }
    config.hostDir = hostDir;
    config.casinoDir = casinoDir;
    CheckBatchFile(config, findings);
    CheckPrograms(hostDir, casinoDir, findings);
    tableReturn = CheckOptions(casinoDir, findings);
    if (words.options.count("--user")) CheckUser(words.options.at("--user"), config, findings);
    CheckJournals(casinoDir, findings);
    CheckFolderEntries(casinoDir, true, findings);
  }
  CheckFolderEntries(hostDir, false, findings);
  if (!findings.problems.empty()) {
    Problem(IntText(static_cast<int>(findings.problems.size())) + " problem" +
            (findings.problems.size() == 1 ? "" : "s") + " found in " + hostDir + ".");
    return 1;
  }
  Say("The casino in " + hostDir + " is ready for callers (the Draw Poker table returns " +
      tableReturn + ").");
  return 0;
}

struct Command {
  const char* name;
  int (*run)(const std::vector<std::string>&, const std::string&);
};

const Command kCommands[] = {
    {"install", InstallCommand},
    {"upgrade", UpgradeCommand},
    {"remove",
     [](const std::vector<std::string>& a, const std::string&) { return RemoveCommand(a); }},
    {"check",
     [](const std::vector<std::string>& a, const std::string&) { return CheckCommand(a); }},
    {"who", [](const std::vector<std::string>& a, const std::string&) { return WhoCommand(a); }},
    {"report",
     [](const std::vector<std::string>& a, const std::string&) { return ReportCommand(a); }},
    {"bulletin",
     [](const std::vector<std::string>& a, const std::string&) { return BulletinCommand(a); }},
};

}  // namespace

bool IsSysopCommand(const std::string& command) {
  for (const Command& c : kCommands)
    if (command == c.name) return true;
  return false;
}

int RunSysopCommand(const std::vector<std::string>& args, const std::string& programDir) {
  int status = 1;
  try {
    try {
      for (const Command& c : kCommands)
        if (args[0] == c.name) status = c.run(args, programDir);
    } catch (const FileError& error) {
      throw Failure{FileCondition::Other, FailureLine(error)};
    }
  } catch (const Failure& failure) {
    if (failure.condition) Problem(ConditionMessage(*failure.condition));
    Problem(failure.detail);
    status = 1;
  }
  std::fflush(stdout);
  return status;
}
