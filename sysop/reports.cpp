#include "sysop/reports.h"

#include <unistd.h>

#include <algorithm>
#include <map>
#include <optional>
#include <set>

#include "platform/clock.h"
#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/file_names.h"
#include "sysop/casino_state.h"
#include "sysop/command_line.h"
#include "sysop/error_trap.h"
#include "sysop/install.h"
#include "sysop/odds.h"
#include "sysop/visit_log_reader.h"

namespace {

// A name as the sysop's views show it: host colour codes (a backtick and the
// character after it) dropped, control bytes as '?', and with `ascii` every
// byte outside printable ASCII too; at most `width` characters.
std::string ShownName(const std::string& name, bool ascii, size_t width) {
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

// The day a view ends with: --today's date, else today's by this machine's
// clock. The option, left out of --help, lets a view be made again for a
// day gone by, and the tests give the day their log was written for.
std::string ReportDay(const std::string& command, const CommandWords& words) {
  if (!words.options.count("--today")) return Today(SystemClock());
  const std::string& text = words.options.at("--today");
  if (!IsDate(text))
    throw Failure{std::nullopt,
                  command + " --today " + text + ": the day is a date written YYYY-MM-DD"};
  return text;
}

}  // namespace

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
        visit.journalTime != 0 ? "since " + LocalDateAndTime(visit.journalTime) : "since ?";
    const std::string state =
        visit.journal && visit.journal->stage == SettlementJournal::Stage::kSettling ? ", settling"
                                                                                     : "";
    // The journal has the whole name; CASINO.PLY keeps 15 characters of it.
    const std::string name =
        ShownName(visit.journal ? visit.journal->gameAlias : visit.record.playerName, false, 200);
    Say("node " + node + "  " + name + "  " + since + "  gold " + IntText(visit.record.goldInHand) +
        " in hand, " + IntText(visit.record.goldInBank) + " in the bank" + state);
  }
  if (playing == 0) Say("Nobody is in the casino.");
  return 0;
}

namespace {

const char* const kEndings[] = {"left", "time", "idle", "carrier", "sysop", "error", "busy"};

struct DayFigures {
  int visits = 0;
  std::set<int> callers;
  std::map<std::string, int> ended;
  long long won = 0;   // by callers
  long long lost = 0;  // by callers
};

}  // namespace

int ReportCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 1, {"--days", "--today"}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  int days = 7;
  if (words.options.count("--days")) {
    const std::string& text = words.options.at("--days");
    const std::optional<int64_t> value = DigitsValue(text, 100000);
    days = value ? static_cast<int>(*value) : 0;
    if (days < 1)
      throw Failure{std::nullopt,
                    "report --days " + text + ": the number of days is a whole number from 1 up"};
  }
  const std::string last = ReportDay(args[0], words);
  RequireInstalled(hostDir);
  const std::string first = DateBefore(last, days - 1);
  std::map<std::string, DayFigures> perDay;
  Biggest wins(5, true), losses(5, false);
  try {
    ForEachLoggedVisit(VisitLogPath(hostDir), [&](const LoggedVisit& visit) {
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
  Say("Visits from " + first + " to " + last + " (" + VisitLogPath(hostDir) + ")");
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
        PadLeft(IntText(static_cast<int>(day.callers.size())), 8) + PadLeft(IntText(day.won), 10) +
        PadLeft(IntText(day.lost), 10) + PadLeft(IntText(day.lost - day.won), 10) + "  " + ended);
  }
  const auto list = [](const std::string& title, const char* verb,
                       const std::vector<LoggedVisit>& visits) {
    Say(title);
    if (visits.empty()) Say("  none");
    for (const LoggedVisit& v : visits)
      Say("  " + v.date + " " + v.time + " node " + IntText(v.node) + " \"" + v.name + "\" " +
          verb + " " + IntText(v.net < 0 ? -v.net : v.net));
  };
  list("Biggest wins:", "won", wins.visits());
  list("Biggest losses:", "lost", losses.visits());
  return 0;
}

namespace {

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
                    "  " + PadRight(ShownName(RollerName(figures, p), ascii, 17), 17) +
                    PadLeft(IntText(p.goldInHand), 18) + PadLeft(IntText(p.goldInBank), 18) +
                    PadLeft(IntText(total), 18));
  }
  if (figures.rollers.empty()) lines.push_back(colour("\x1b[0;32m") + "     No players yet.");
  lines.push_back("");
  lines.push_back(colour("\x1b[0;36m") + "  Today's biggest wins (" + figures.today + ")");
  lines.push_back(colour("\x1b[0;35m") + rule);
  for (const LoggedVisit& v : figures.wins)
    lines.push_back(colour("\x1b[0;32m") + "     " + v.time.substr(0, 5) + "  " +
                    PadRight(ShownName(LoggedName(v.name), ascii, 30), 32) + "won " +
                    colour("\x1b[1;37m") + PadLeft(IntText(v.net), 12) + colour("\x1b[0;32m") +
                    " gold");
  if (figures.wins.empty()) lines.push_back(colour("\x1b[0;32m") + "     No wins yet today.");
  lines.back() += colour("\x1b[0m");
  return lines;
}

void WriteBulletin(const std::string& path, const std::vector<std::string>& lines) {
  try {
    ReplaceFile(path, kOwnerWritableFileMode,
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

}  // namespace

int BulletinCommand(const std::vector<std::string>& args) {
  const CommandWords words = ParseWords(args, 2, {"--today"}, {});
  const std::string hostDir = HostDirectory(words.positional[0]);
  const std::string file = words.positional[1];
  if (AsciiTwin(file) == file)
    throw Failure{std::nullopt, file + ": the bulletin's plain twin takes the name " + file +
                                    ": give the bulletin another extension (.ans)"};
  BulletinFigures figures;
  figures.today = ReportDay(args[0], words);
  RequireInstalled(hostDir);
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
    ForEachLoggedVisit(VisitLogPath(hostDir), [&](const LoggedVisit& visit) {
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
