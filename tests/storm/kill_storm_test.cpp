// The kill storm: hundreds of scripted visits through the stand-in host, on
// many nodes at once, with the casino installed by the sysop utility; the
// callers play the bank, Blackjack, Draw Poker and the lottery while faults
// strike at random moments: SIGKILL of any one program of the chain, SIGHUP
// then SIGTERM to the visit's process group as a BBS hangs up, and carrier
// loss. Then one clean visit per character finishes whatever a fault left
// owed, and the files must show that no gold was made, lost or moved:
//
// - The host's player.dat: the same size, and of every record only the gold
//   in hand and the gold in the bank changed.
// - The ledger: after every visit that ended while no other visit of the
//   character ran, the host holds what the casino's saved record and the
//   settlement journal say is settled (the record's gold when nothing is
//   owed, else the journal's), and what it holds came from the last state the
//   ledger knew or from that one. The next visit must start from it: when its
//   caller reaches the floor the host, and the casino's record, hold the gold
//   the ledger expects. Every visit is checked against the one before.
// - The gold of the games, independent of the launcher: one host day runs
//   through the storm and a caller plays the lottery only as the last game of
//   a visit, so each character's gold (hand + bank) has moved by exactly
//   dayNet (the tables' net of every settled visit) + the lottery prize - the
//   ticket: a visit settled twice, or whose gold and day total went apart,
//   breaks it.
// - No visit settled twice: the visit log's nets of a character (each the
//   gold's change) add up to what the games account for, its news lines add
//   up to its dayNet with no more of them than settled visits, it has no
//   more lines than the host ran the casino for it, a clean visit's among
//   them, and its busy lines are the visits the lock refused.
// - Whole records: CASINO.PLY a multiple of 61 bytes, the casino's copy of
//   player.dat of 236, every news line one of the launcher's forms.
// - No settlement journal left, and no stray program: none in the test's
//   folders, and no child of the test left running.
//
// EWC_STORM_VISITS, EWC_STORM_NODES and EWC_STORM_SEED scale it and replay a
// run's choices (the seed is printed; the timing of a run is its own).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <map>
#include <mutex>
#include <numeric>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/settlement_journal.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "tests/storm/storm_caller.h"
#include "tests/storm/storm_visit.h"
#include "tests/support/run_program.h"

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr int kHostRecord = 236;
constexpr int kCasinoRecord = 61;
// goldInHand and goldInBank, the only bytes of a host record a visit changes.
constexpr size_t kHostGoldAt = 109;
constexpr size_t kHostGoldBytes = 8;
constexpr uint16_t kHostDay = 1207;
constexpr int kTicketPrice = 10;
constexpr int kVisitDeadlineMs = 60000;

const char kBusy[] = "Your character is already in the casino on another node.";

// The launcher's line on standard error for a record another node holds.
bool IsBusyLine(const std::string& errors) {
  const std::string head = "tarnlip: record ";
  const std::string tail = " of casino.ply is locked by another process; busy\n";
  return errors.size() > head.size() + tail.size() && errors.compare(0, head.size(), head) == 0 &&
         errors.compare(errors.size() - tail.size(), tail.size(), tail) == 0 &&
         errors.find('\n') == errors.size() - 1;
}
// The host's list asks this; it echoes the entry the caller picks.
const char kHostChoice[] = "Your choice: ";
// The launcher's other refusals: none may happen in the storm.
const char* const kRefusals[] = {
    "The casino cannot tell which character you are",
    "The casino cannot settle your last visit yet",
    "The casino cannot open for you right now",
};

int EnvNumber(const char* name, int fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::atoi(text) : fallback;
}

struct Gold {
  int64_t hand = 0;
  int64_t bank = 0;
  int64_t total() const { return hand + bank; }
  bool operator==(const Gold&) const = default;
};

std::string Text(const Gold& gold) {
  return IntText(gold.hand) + "+" + IntText(gold.bank);
}

// A character of the storm's host game.
struct Character {
  int player = 0;  // host player number; CASINO.PLY record player + 1
  std::string alias;
  int16_t level = 1;
  Gold start;
  int32_t maxBet = 0;

  // Guarded by the storm's mutex.
  int inFlight = 0;
  bool ledgerKnown = true;   // false after a visit that ended beside another
  Gold settled;              // what the host held when the last visit ended
  std::optional<Gold> owed;  // what a settlement journal then still owed it
  // The gold the journal then left said its visit began with: a journal
  // still there after a later visit (one a fault stopped early) is the same.
  std::optional<Gold> journalBegan;
  // What the next visit must begin with: an owed settlement is finished first.
  Gold Due() const { return owed ? *owed : settled; }
  int refusedSeen = 0;  // visits whose caller was told the character is busy
  // Visits that ran beside another visit of the character: the lock may
  // have refused them.
  int overlapping = 0;
  // The host may run the casino more than once in a visit: keys a killed
  // casino did not read (a lottery number's 1) reach the host's list, and
  // the casino a killed launcher left playing is refused such a second run.
  int casinoRuns = 0;
  int secondRuns = 0;
  std::map<int, int> cleanVisitsByNode;  // clean, not refused, past the title
  // The ledger of the hands the caller saw: their nets, and the wagers it
  // placed whose result it never saw (a fault struck, or the wager was refused).
  int64_t seenNet = 0;
  int64_t unseenWagers = 0;
  // What each visit did and what the files held after it, for the report
  // of a finding.
  std::vector<std::string> history;
  std::vector<std::string> logLines;  // its lines of the visit log, at the end
};

struct VisitLogLine {
  int node = 0;
  int player = 0;
  std::string ended;
  Gold before, after;
  int64_t net = 0;
};

// "YYYY-MM-DD hh:mm:ss node N player R "NAME" ended HOW gold A+B -> C+D net S"
std::optional<VisitLogLine> ParseVisitLogLine(const std::string& line) {
  if (line.size() < 20) return std::nullopt;
  for (size_t i : {4u, 7u}) {
    if (line[i] != '-') return std::nullopt;
  }
  const size_t quote = line.find('"'), endQuote = line.rfind("\" ended ");
  if (quote == std::string::npos || endQuote == std::string::npos || endQuote < quote)
    return std::nullopt;
  VisitLogLine parsed;
  char how[16] = {};
  long long a, b, c, d, net;
  if (std::sscanf(line.c_str() + 20, "node %d player %d", &parsed.node, &parsed.player) != 2 ||
      std::sscanf(line.c_str() + endQuote, "\" ended %15s gold %lld+%lld -> %lld+%lld net %lld",
                  how, &a, &b, &c, &d, &net) != 6)
    return std::nullopt;
  parsed.ended = how;
  parsed.before = {a, b};
  parsed.after = {c, d};
  parsed.net = net;
  return parsed;
}

// The news form of an amount, as the host's news shows it.
std::string NewsAmountText(int64_t value) {
  std::string text = std::to_string(value < 0 ? -value : value);
  if (text.size() > 3) text.insert(text.size() - 3, ",");
  if (text.size() > 7) text.insert(text.size() - 7, ",");
  return text;
}

const char kNewsOpening[] = "  `9Casino News; `0";
const char kNewsSeparator[] = "`.                                `2-`0=`2-`0=`2-`0=`2-         ";

// A news line about a character: who, and the amount (lost as negative).
struct NewsLine {
  std::string alias;
  int64_t amount = 0;
  bool lottery = false;
};

// The line when it is one of the launcher's forms for a known alias.
std::optional<NewsLine> ParseNewsLine(const std::string& line,
                                      const std::vector<std::string>& aliases) {
  if (!line.starts_with(kNewsOpening)) return std::nullopt;
  for (const std::string& alias : aliases) {
    const std::string opening = kNewsOpening + alias;
    if (!line.starts_with(opening)) continue;
    const std::string rest = line.substr(opening.size());
    for (const auto& [word, sign] : {std::pair{"`2 won `0", 1}, std::pair{"`2 lost `0", -1}}) {
      if (!rest.starts_with(word)) continue;
      const std::string amountAndEnd = rest.substr(std::string(word).size());
      const size_t blank = amountAndEnd.find(' ');
      if (blank == std::string::npos) continue;
      const std::string amount = amountAndEnd.substr(0, blank);
      const std::string end = amountAndEnd.substr(blank);
      std::string digits;
      for (char ch : amount)
        if (ch != ',') digits += ch;
      if (digits.empty() || digits.size() > 10 ||
          !std::all_of(digits.begin(), digits.end(), ::isdigit) ||
          NewsAmountText(std::stoll(digits)) != amount)
        continue;
      if (end == " `2at the casino!") return NewsLine{alias, sign * std::stoll(digits), false};
      if (end == " `2in the `$Lottery today!" && sign > 0)
        return NewsLine{alias, std::stoll(digits), true};
    }
  }
  return std::nullopt;
}

// How often the host ran the casino in a visit: each time it echoes the
// caller's pick of the list's entry 1 after its question.
int CasinoRuns(const std::string& screen) {
  int runs = 0;
  for (size_t at = screen.find(kHostChoice); at != std::string::npos;
       at = screen.find(kHostChoice, at + 1)) {
    size_t next = at + std::string(kHostChoice).size();
    while (next < screen.size() && screen[next] == '\x1b') {
      while (next < screen.size() && !std::isalpha(static_cast<unsigned char>(screen[next])))
        ++next;
      ++next;
    }
    if (screen.compare(next, 3, "1\r\n") == 0) ++runs;
  }
  return runs;
}

// Programs still running that belong to the storm: any process working in
// its folders, and any child of the test.
std::vector<std::string> StrayPrograms(const std::string& root) {
  std::vector<std::string> strays;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return strays;
  const pid_t self = getpid();
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0 || pid == self) continue;
    const std::string dir = "/proc/" + std::string(entry->d_name);
    char cwd[4096];
    const ssize_t n = readlink((dir + "/cwd").c_str(), cwd, sizeof cwd - 1);
    const bool inStorm = n > 0 && std::string(cwd, static_cast<size_t>(n)).starts_with(root);
    std::string stat = ReadFileBytes(dir + "/stat");
    const size_t close = stat.rfind(')');
    if (close == std::string::npos) continue;
    std::istringstream rest(stat.substr(close + 2));
    std::string state;
    pid_t parent = 0;
    rest >> state >> parent;
    if (state == "Z" && !inStorm) continue;
    if (inStorm || parent == self)
      strays.push_back(entry->d_name + std::string(" ") + stat.substr(0, close + 1) + " " + state);
  }
  closedir(proc);
  return strays;
}

struct Figures {
  std::atomic<int> visits{0}, followUps{0}, secondNodes{0}, faultsPlanned{0}, stalls{0}, refused{0};
  std::atomic<int> delivered[9] = {};
  std::atomic<int> missed[9] = {};
  std::atomic<int> atAnswer{0}, atSettlement{0}, whenRunning{0};
  std::atomic<int> handsSeen{0}, wagersUnseen{0};
  std::atomic<int64_t> unexplainedGold{0};
};

class KillStorm : public ::testing::Test {
 protected:
  void SetUp() override {
    visitCount = EnvNumber("EWC_STORM_VISITS", 240);
    nodeCount = std::clamp(EnvNumber("EWC_STORM_NODES", 12), 1, 32);
    const int seedGiven = EnvNumber("EWC_STORM_SEED", 0);
    seed = seedGiven != 0 ? static_cast<uint64_t>(seedGiven)
                          : std::random_device()() % 1000000000u + 1;
    std::cout << "kill storm: seed " << seed << " (EWC_STORM_SEED=" << seed << " replays it), "
              << visitCount << " visits on " << nodeCount << " nodes" << std::endl;

    host = temp / "wyrm";
    casino = host + "/ewcasino";
    ASSERT_EQ(RunProgram("wyrmhold", {"--setup", host}, temp.path()).exitCode, 0);
    MakeCharacters();
    ProgramResult install = InstallWithQuillby(host);
    ASSERT_NE(install.out.find("Installation Complete!"), std::string::npos) << install.out;

    RecordFile optionsFile(ResolvePath(casino + "/ewcasino.cfg"), 36,
                           RecordFile::Open::ExistingOnly);
    const GameOptions options = ReadGameOptions(optionsFile);
    // Blackjack pays even money; Draw Poker its pay figures.
    for (int16_t figure :
         {options.payTwoPair, options.payThreeOfKind, options.payFourOfKind, options.payFullHouse,
          options.payStraight, options.payFlush, options.payStraightFlush, options.payRoyalFlush})
      biggestPayFigure = std::max<int64_t>(biggestPayFigure, figure);
    for (Character& c : characters) {
      // The table limit the readme gives: the base times the level cubed.
      c.maxBet =
          options.baseBetLimit > 0
              ? static_cast<int32_t>(int64_t{options.baseBetLimit} * c.level * c.level * c.level)
              : 0;
    }
    playersBefore = ReadFileBytes(host + "/player.dat");
    newsBefore = ReadTextLines(ResolvePath(host + "/lognow.txt"));
  }

  void TearDown() override {
    // Whatever a failed run left running goes with its folder.
    for (const std::string& stray : StrayPrograms(temp.path()))
      kill(static_cast<pid_t>(std::atoi(stray.c_str())), SIGKILL);
  }

  // 24 characters: two at home on each of twelve nodes, with levels, purses
  // (one empty, one in debt) and names with and without colour codes; every
  // byte the casino must not touch is random.
  void MakeCharacters() {
    const char* names[] = {"Sir Roderick", "`@Morgana`2 the Red",
                           "Tobble",       "`9Aldric",
                           "Brisk Wend",   "Old Halvard",
                           "Ysolde",       "`5Corvin of Ash",
                           "Pell",         "Mirren Duskwater",
                           "Gaunt",        "Tamsin",
                           "`0Hobb",       "Quill",
                           "Orla",         "Fennick the Bold",
                           "Sable",        "Drum",
                           "`%Vexa",       "Lark",
                           "Ivo",          "Wren Hollowmere",
                           "Nettle",       "Bram"};
    std::mt19937_64 random(seed);
    RecordFile players(host + "/player.dat", kHostRecord);
    int player = 0;
    for (const char* name : names) {
      Bytes bytes(kHostRecord);
      for (uint8_t& b : bytes) b = static_cast<uint8_t>(random());
      HostPlayerRecord record(bytes);
      Character c;
      c.player = player;
      c.alias = name;
      c.level = static_cast<int16_t>(1 + random() % 20);
      c.start = {static_cast<int64_t>(random() % 20000), static_cast<int64_t>(random() % 50000)};
      if (player == 2) c.start = {0, 0};
      if (player == 5) c.start = {-40, 300};
      record.setHostName(name);
      record.setLevel(c.level);
      record.setGoldInHand(static_cast<int32_t>(c.start.hand));
      record.setGoldInBank(static_cast<int32_t>(c.start.bank));
      record.setDayMarker(kHostDay);
      players.Write(player, record.bytes());
      c.settled = c.start;
      characters.push_back(c);
      ++player;
    }
  }

  void Finding(const std::string& text) {
    std::lock_guard<std::mutex> hold(findingsMutex);
    findings.push_back(text);
  }

  Gold HostHolds(int player) {
    RecordFile players(host + "/player.dat", kHostRecord, RecordFile::Open::ExistingOnly);
    HostPlayerRecord record(players.Read(player));
    return {record.goldInHand(), record.goldInBank()};
  }

  CasinoPlayer CasinoRecord(int player) {
    return CasinoPlayerFile(ResolvePath(casino + "/casino.ply")).Read(player + 1);
  }

  // The journal a visit of the character left, if any (a journal that cannot
  // be read is a finding, and reads as none).
  std::optional<SettlementJournal> Journal(const Character& c) {
    const std::string path = casino + "/" + JournalName(c.player + 1);
    if (!PathExists(path)) return std::nullopt;
    std::optional<SettlementJournal> journal = ParseJournalFile(ReadFileBytes(path));
    if (!journal) Finding(c.alias + ": " + path + " is not a journal");
    return journal;
  }

  // The character's files once no visit of it runs: the host holds what the
  // casino's record and the journal say is settled, or, while a journal owes
  // it, the gold of before that visit; and it came there from what the
  // ledger last knew.
  void CheckAtRest(Character& c, const std::string& after) {
    const Gold host = HostHolds(c.player);
    const CasinoPlayer record = CasinoRecord(c.player);
    const Gold recorded{record.goldInHand, record.goldInBank};
    const std::optional<SettlementJournal> journal = Journal(c);
    const std::string who = c.alias + " after " + after + ": ";
    auto known = [&](const Gold& gold) {
      return !c.ledgerKnown || gold == c.settled || (c.owed && gold == *c.owed);
    };
    std::optional<Gold> owed;
    if (!journal) {
      // Settled, or put back unsaved; a record never saved is all zero.
      if (record.recordNumber != 0 && host != recorded)
        Finding(who + "the host holds " + Text(host) + ", the casino's settled record " +
                Text(recorded));
    } else {
      if (journal->stage == SettlementJournal::Stage::kSettling) {
        owed = Gold{journal->saved.goldInHand, journal->saved.goldInBank};
        {
          const Gold began{journal->hostBefore.goldInHand, journal->hostBefore.goldInBank};
          if (!known(began) && began != c.journalBegan)
            Finding(who + "the journal says the visit began with " + Text(began) +
                    ", which the host did not hold");
        }
      } else if (!(record == journal->left)) {
        owed = recorded;  // saved by the casino, not yet settled
      }
      if (!known(host) && !(owed && host == *owed))
        Finding(who + "the host holds " + Text(host) + ", neither what it held before nor the " +
                (owed ? Text(*owed) : std::string("nothing")) + " owed");
    }
    std::string snapshot = "  then: host " + Text(host) + ", record " + Text(recorded) +
                           " sessionNet " + IntText(record.sessionNet) + " dayNet " +
                           IntText(record.dayNet) + ", ";
    if (!journal) {
      snapshot += "no journal";
    } else {
      snapshot += std::string("journal ") +
                  (journal->stage == SettlementJournal::Stage::kSettling ? "settling" : "open") +
                  " of node " + IntText(journal->nodeNumber);
      if (journal->stage == SettlementJournal::Stage::kSettling) {
        snapshot += ", saved " + Text({journal->saved.goldInHand, journal->saved.goldInBank}) +
                    ", host before " +
                    Text({journal->hostBefore.goldInHand, journal->hostBefore.goldInBank}) +
                    ", done" + (journal->goldBack ? " gold" : "") +
                    (journal->dayNetFolded ? " daynet" : "") + (journal->newsPosted ? " news" : "");
      }
    }
    c.history.push_back(snapshot);
    c.journalBegan.reset();
    if (journal)
      c.journalBegan = Gold{journal->hostBefore.goldInHand, journal->hostBefore.goldInBank};
    c.settled = host;
    c.owed = owed && *owed != host ? owed : std::nullopt;
    c.ledgerKnown = true;
  }

  // Picks the character of a visit: mostly one at home on the node; now and
  // then any, at times one another node is playing (the lock must refuse
  // the second).
  Character& PickCharacter(std::mt19937_64& random, int nodeIndex) {
    std::lock_guard<std::mutex> hold(stormMutex);
    const int count = static_cast<int>(characters.size());
    auto any = [&] { return static_cast<int>(random() % count); };
    int pick =
        std::bernoulli_distribution(0.7)(random) ? (2 * nodeIndex + random() % 2) % count : any();
    if (characters[pick].inFlight > 0 && std::bernoulli_distribution(0.8)(random)) {
      for (int tries = 0; tries < 8 && characters[pick].inFlight > 0; ++tries) pick = any();
    }
    Character& c = characters[pick];
    if (++c.inFlight > 1) ++c.overlapping;
    return c;
  }

  void Leave(Character& c, const VisitRun& run, bool clean, int node, const std::string& what) {
    std::lock_guard<std::mutex> hold(stormMutex);
    const bool refused = run.screen.find(kBusy) != std::string::npos;
    std::string errors = run.errors.substr(0, run.errors.find('\n'));
    const int runs = CasinoRuns(run.screen);
    c.casinoRuns += std::max(runs, 1);
    c.secondRuns += std::max(runs - 1, 0);
    const std::string line =
        what + (run.faultNote.empty() ? "" : ": " + run.faultNote) +
        (refused ? ", refused as busy" : "") +
        (runs > 1 ? ", the host ran the casino " + IntText(runs) + " times" : "") + ", " +
        IntText(run.ms) + " ms" + (errors.empty() ? "" : ", reported: " + errors);
    c.history.push_back(line);
    timeline.push_back(IntText(MsSinceStart() - run.ms) + "-" + IntText(MsSinceStart()) + " ms " +
                       line);
    if (refused) ++c.refusedSeen;
    if (clean && !refused && run.screen.find("Smash a key") != std::string::npos)
      ++c.cleanVisitsByNode[node];
    if (--c.inFlight == 0) {
      CheckAtRest(c, what);
    } else {
      c.ledgerKnown = false;
    }
  }

  // What one finished visit must show on its own.
  void CheckVisit(const VisitRun& run, bool faulted, const std::string& what) {
    if (run.hung) Finding(what + ": still running after " + IntText(kVisitDeadlineMs) + " ms");
    if (run.orphanRan) Finding(what + ": the child ran its program after its parent died");
    // A fault may strike the finishing of an earlier visit's settlement:
    // that visit is refused, and the next one finishes it.
    for (const char* refusal : kRefusals) {
      if (!faulted && run.screen.find(refusal) != std::string::npos)
        Finding(what + ": refused with \"" + refusal + "\"; standard error: " + run.errors);
    }
    if (run.stalled) {
      ++figures.stalls;
      if (!faulted) Finding(what + ": the caller found nothing to answer: ..." + Tail(run.screen));
    }
    // A visit refused as busy says so on standard error, once, and nothing more.
    const bool busy = run.screen.find(kBusy) != std::string::npos;
    if (!faulted && !run.errors.empty() && !(busy && IsBusyLine(run.errors)))
      Finding(what + ": a clean visit reported on standard error: " + run.errors);
  }

  static std::string Tail(const std::string& screen) {
    std::string shown;
    for (char ch : screen.substr(screen.size() > 300 ? screen.size() - 300 : 0))
      shown += ch == '\x1b' ? std::string("\\e") : std::string(1, ch);
    return shown;
  }

  // A fault for the visit, or none (three visits in ten). Visits are quick
  // (tens of milliseconds, the lottery's draw aside), so the delays are short.
  FaultPlan RandomFault(std::mt19937_64& random, const CallerPlan& plan) {
    FaultPlan fault;
    auto between = [&](int low, int high) {
      return std::uniform_int_distribution<int>(low, high)(random);
    };
    if (std::bernoulli_distribution(0.3)(random)) return fault;
    fault.fault = static_cast<Fault>(between(1, 8));
    if (fault.fault == Fault::kKillParentAtStart) {
      // The launcher killed as the casino starts, or the host as the launcher does.
      fault.program = between(0, 1) == 0 ? "vexmoor" : "tarnlip";
      fault.hangUpAfterMs = between(0, 300);
      return fault;
    }
    fault.termAfterMs = between(0, 40);
    fault.hangUpAfterMs = between(0, 300);
    // The moments where the fault's program runs: the bridge only while it
    // reads the host's gold or writes it back; the casino not once the
    // launcher settles; zendel (the launcher done) only for what strikes
    // the host or the line.
    const bool bridge = fault.fault == Fault::kKillBridge;
    const bool casino = fault.fault == Fault::kKillCasino;
    const bool launcher = fault.fault == Fault::kKillLauncher;
    const int where = bridge ? 9 : between(0, 9);
    if (where >= 8) {
      const char* programs[] = {"pelvan", "vexmoor", "pelvan", "zendel"};
      const int which = bridge ? between(0, 1) * 2 : between(0, casino ? 1 : launcher ? 2 : 3);
      fault.moment = Moment::kWhenRunning;
      fault.program = programs[which];
      fault.fromSettlement = which >= 2;
      fault.delayUs = bridge ? between(0, 150) : between(0, 1000);
    } else if (where >= 6 && !casino) {
      // The settlement takes a few milliseconds.
      fault.moment = Moment::kAtSettlement;
      fault.delayUs = between(0, 3000);
    } else {
      // Answers the plan takes, about: in and out of the host and the
      // casino, and per game. The casino starts after the first.
      int answers = 5;
      for (const Activity& a : plan.activities)
        answers += a.game == Game::kLottery ? 9 : 2 + 3 * a.rounds;
      fault.moment = Moment::kAfterAnswer;
      fault.afterAnswer = between(casino ? 2 : 1, answers);
      // The programs answer within a millisecond: a longer delay would land
      // on a later prompt, or after the casino.
      fault.delayUs = between(0, 600);
    }
    return fault;
  }

  void Count(const FaultPlan& fault, const VisitRun& run) {
    if (fault.fault == Fault::kNone) return;
    ++figures.faultsPlanned;
    const int kind = static_cast<int>(fault.fault);
    if (!run.faultDelivered) {
      ++figures.missed[kind];
      return;
    }
    ++figures.delivered[kind];
    switch (fault.moment) {
      case Moment::kAfterAnswer:
        ++figures.atAnswer;
        break;
      case Moment::kAtSettlement:
        ++figures.atSettlement;
        break;
      case Moment::kWhenRunning:
        ++figures.whenRunning;
        break;
    }
  }

  // The casino has loaded the host's gold and saved it when its caller first
  // reaches the floor: both must be what the ledger expects, when it knows.
  void CheckStart(Character& c, const std::string& what) {
    std::lock_guard<std::mutex> hold(stormMutex);
    if (c.inFlight != 1 || !c.ledgerKnown) return;
    const Gold host = HostHolds(c.player);
    const CasinoPlayer record = CasinoRecord(c.player);
    if (host != c.Due())
      Finding(what + ": began with " + Text(host) + " in the host, the ledger " + Text(c.Due()));
    if (Gold{record.goldInHand, record.goldInBank} != host)
      Finding(what + ": the casino loaded " + Text({record.goldInHand, record.goldInBank}) +
              ", the host holds " + Text(host));
  }

  // The second node's visit of a character the first is playing: refused,
  // changing nothing but the visit log.
  void SecondNode(Character& c, int node, uint64_t visitSeed) {
    {
      std::lock_guard<std::mutex> hold(stormMutex);
      ++c.inFlight;
      ++c.overlapping;
    }
    StormCaller caller(CallerPlan{}, visitSeed);
    VisitRun run =
        RunStormVisit(host, node, c.player, caller, FaultPlan{}, nullptr, kVisitDeadlineMs);
    const std::string what = "second node " + IntText(node) + " for " + c.alias;
    ++figures.secondNodes;
    CheckVisit(run, false, what);
    if (run.screen.find(kBusy) == std::string::npos)
      Finding(what + ": not refused while another node plays the character: ..." +
              Tail(run.screen));
    if (run.screen.find("Press a key") != std::string::npos)
      Finding(what + ": the casino ran for it");
    Leave(c, run, true, node, what);
  }

  // One node's share of the storm: visits index, index + nodes, ...
  void RunNode(int nodeIndex, int node) {
    for (int index = nodeIndex; index < visitCount; index += nodeCount) {
      std::mt19937_64 random(seed * 1000003 + static_cast<uint64_t>(index));
      Character& c = PickCharacter(random, nodeIndex);
      const CallerPlan plan = RandomPlan(random, c.maxBet);
      const FaultPlan fault = RandomFault(random, plan);
      const bool secondNode = std::bernoulli_distribution(0.06)(random);
      const uint64_t callerSeed = random();
      const std::string what = "visit " + IntText(index) + " (node " + IntText(node) + ", " +
                               c.alias + ", " + FaultName(fault.fault) + ")";
      StormCaller caller(plan, callerSeed);
      auto atFirstFloor = [&] {
        CheckStart(c, what);
        if (secondNode) SecondNode(c, 100 + node, callerSeed + 1);
      };
      VisitRun run =
          RunStormVisit(host, node, c.player, caller, fault, atFirstFloor, kVisitDeadlineMs);
      ++figures.visits;
      if (run.screen.find(kBusy) != std::string::npos) ++figures.refused;
      Count(fault, run);
      CheckVisit(run, run.faultDelivered,
                 what + (run.faultNote.empty() ? "" : ": ") + run.faultNote);
      NoteHands(c, caller, run, what);
      Leave(c, run, !run.faultDelivered, node, what);
    }
  }

  // The hands of one visit the caller saw: never more results than the
  // wagers it placed (a casino left reading its keys after its parent died
  // plays hands with keys meant for the host).
  void NoteHands(Character& c, const StormCaller& caller, const VisitRun& run,
                 const std::string& what) {
    const std::vector<int64_t> hands = HandsShown(run.screen);
    const std::vector<int64_t>& wagers = caller.wagers();
    figures.handsSeen += static_cast<int>(hands.size());
    if (hands.size() > wagers.size()) {
      Finding(what + ": the caller saw " + IntText(static_cast<int64_t>(hands.size())) +
              " hands played for " + IntText(static_cast<int64_t>(wagers.size())) +
              " wagers it placed");
    }
    std::lock_guard<std::mutex> hold(stormMutex);
    for (int64_t net : hands) c.seenNet += net;
    for (size_t i = hands.size(); i < wagers.size(); ++i) {
      c.unseenWagers += wagers[i];
      ++figures.wagersUnseen;
    }
  }

  // The clean visit per character after the storm: in, out, nothing played.
  void FollowUp(int nodeIndex, int node) {
    for (int index = nodeIndex; index < static_cast<int>(characters.size()); index += nodeCount) {
      Character& c = characters[index];
      {
        std::lock_guard<std::mutex> hold(stormMutex);
        ++c.inFlight;
      }
      StormCaller caller(CallerPlan{}, seed + static_cast<uint64_t>(index));
      const std::string what = "follow-up visit of " + c.alias;
      VisitRun run = RunStormVisit(
          host, node, c.player, caller, FaultPlan{}, [&] { CheckStart(c, what); },
          kVisitDeadlineMs);
      ++figures.followUps;
      CheckVisit(run, false, what);
      if (run.screen.find(kBusy) != std::string::npos) Finding(what + ": refused as busy");
      if (!caller.leftTheHost())
        Finding(what + ": did not end at the host: ..." + Tail(run.screen));
      Leave(c, run, true, node, what);
    }
  }

  void RunEveryNode(const std::function<void(int nodeIndex, int node)>& nodeWork) {
    // Nodes 1 to 9 and some whose numbers end in the same digits as others.
    const int nodes[] = {1,  2,  3,  4,  5,  6,  7,  8,  11, 12, 21, 22, 9,  10, 13, 14,
                         15, 16, 17, 18, 19, 20, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32};
    std::vector<std::thread> threads;
    for (int i = 0; i < nodeCount; ++i) threads.emplace_back(nodeWork, i, nodes[i]);
    for (std::thread& t : threads) t.join();
  }

  void CheckFiles() {
    const std::string players = ReadFileBytes(host + "/player.dat");
    if (players.size() != playersBefore.size()) {
      Finding("player.dat is " + IntText(static_cast<int64_t>(players.size())) + " bytes, was " +
              IntText(static_cast<int64_t>(playersBefore.size())));
    } else {
      for (size_t at = 0; at < players.size(); ++at) {
        const size_t inRecord = at % kHostRecord;
        if (inRecord >= kHostGoldAt && inRecord < kHostGoldAt + kHostGoldBytes) continue;
        if (players[at] != playersBefore[at]) {
          Finding("player.dat byte " + IntText(static_cast<int64_t>(inRecord)) + " of record " +
                  IntText(static_cast<int64_t>(at / kHostRecord)) + " changed");
          break;
        }
      }
    }
    const size_t casinoPlayers = ReadFileBytes(ResolvePath(casino + "/casino.ply")).size();
    if (casinoPlayers % kCasinoRecord != 0 || casinoPlayers > characters.size() * kCasinoRecord)
      Finding("CASINO.PLY is " + IntText(static_cast<int64_t>(casinoPlayers)) + " bytes");
    const size_t copy = ReadFileBytes(ResolvePath(casino + "/player.dat")).size();
    if (copy % kHostRecord != 0)
      Finding("the casino's copy of player.dat is " + IntText(static_cast<int64_t>(copy)) +
              " bytes");
    DIR* dir = opendir(casino.c_str());
    while (dirent* entry = dir != nullptr ? readdir(dir) : nullptr) {
      const std::string name = entry->d_name;
      if (name.starts_with("settle.")) Finding("a journal is left: " + name);
      // A node's own files hold its own drop file (line 3 is the node).
      for (const char* prefix : {"wyrmtmp.", "INFO."}) {
        if (!name.starts_with(prefix)) continue;
        const std::vector<std::string> lines = ReadTextLines(casino + "/" + name);
        if (lines.size() != 14 || prefix + lines[2] != name)
          Finding(name + " holds another node's drop file");
      }
    }
    if (dir != nullptr) closedir(dir);
  }

  // The log's lines of each character, and the news: one settlement each.
  void CheckLogAndNews() {
    std::vector<std::string> aliases;
    for (const Character& c : characters) aliases.push_back(c.alias);
    std::map<int, std::vector<VisitLogLine>> logOf;
    for (const std::string& line : ReadTextLines(ResolvePath(casino + "/ewcasino.log"))) {
      std::optional<VisitLogLine> parsed = ParseVisitLogLine(line);
      if (!parsed || parsed->player < 0 || parsed->player >= static_cast<int>(characters.size())) {
        Finding("visit log line not of its form: " + line);
        continue;
      }
      logOf[parsed->player].push_back(*parsed);
      characters[parsed->player].logLines.push_back(line);
    }
    std::map<std::string, std::vector<int64_t>> newsOf, lotteryOf;
    const std::vector<std::string> news = ReadTextLines(ResolvePath(host + "/lognow.txt"));
    for (size_t i = 0; i < news.size(); ++i) {
      if (i < newsBefore.size()) {
        if (news[i] != newsBefore[i]) Finding("the news before the storm changed: " + news[i]);
        continue;
      }
      std::optional<NewsLine> line = ParseNewsLine(news[i], aliases);
      if (!line) {
        Finding("news line not of the launcher's forms: " + news[i]);
        continue;
      }
      if (line->lottery) {
        lotteryOf[line->alias].push_back(line->amount);
        continue;
      }
      newsOf[line->alias].push_back(line->amount);
      if (i + 1 >= news.size() || news[i + 1] != kNewsSeparator) {
        Finding("news line without its separator: " + news[i]);
      } else {
        ++i;
      }
    }

    for (const Character& c : characters) {
      const CasinoPlayer record = CasinoRecord(c.player);
      const Gold host = HostHolds(c.player);
      const std::string who = c.alias + ": ";
      // The games' own account of the gold.
      const int64_t games =
          int64_t{record.dayNet} + record.lotteryWon - kTicketPrice * record.lotteryPlayed;
      if (host.total() - c.start.total() != games)
        Finding(who + "gold went from " + Text(c.start) + " to " + Text(host) +
                ", but the tables' dayNet " + IntText(record.dayNet) + ", the lottery prize " +
                IntText(record.lotteryWon) + " and ticket " +
                IntText(kTicketPrice * record.lotteryPlayed) + " account for " + IntText(games));
      if (record.hostDay != kHostDay) Finding(who + "the casino day moved");
      // The tables' net against the hands the caller saw: what is left over
      // must be hands whose result the caller never saw, each at most its
      // wager lost or its wager times the best pay figure won.
      const int64_t unseen = int64_t{record.dayNet} - c.seenNet;
      const int64_t excess = std::max<int64_t>(
          {0, -c.unseenWagers - unseen, unseen - c.unseenWagers * biggestPayFigure});
      if (excess > 0) {
        figures.unexplainedGold += excess;
        Finding(who + "dayNet " + IntText(record.dayNet) + ", the hands the caller saw " +
                IntText(c.seenNet) + ", with " + IntText(c.unseenWagers) +
                " gold wagered on hands whose end it never saw");
      }

      int64_t net = 0;
      int busy = 0, settled = 0;
      std::map<int, int> leftByNode;
      std::optional<Gold> last;
      for (const VisitLogLine& line : logOf[c.player]) {
        if (line.ended == "busy") {
          ++busy;
          continue;
        }
        ++settled;
        net += line.net;
        if (line.ended == "left") ++leftByNode[line.node];
        last = line.after;
      }
      if (net != games)
        Finding(who + "the visit log's nets add up to " + IntText(net) + ", the games to " +
                IntText(games));
      const std::vector<int64_t>& news = newsOf[c.alias];
      const int64_t newsTotal = std::accumulate(news.begin(), news.end(), int64_t{0});
      if (newsTotal != record.dayNet || news.size() > static_cast<size_t>(settled))
        Finding(who + IntText(static_cast<int64_t>(news.size())) + " news lines of " +
                IntText(newsTotal) + " for " + IntText(settled) + " visits, dayNet " +
                IntText(record.dayNet));
      for (int64_t prize : lotteryOf[c.alias]) {
        if (prize != record.lotteryWon)
          Finding(who + "a lottery line of " + IntText(prize) + ", the prize was " +
                  IntText(record.lotteryWon));
      }
      if (last && *last != host)
        Finding(who + "the last visit settled at " + Text(*last) + ", the host holds " +
                Text(host));
      if (busy < c.refusedSeen || busy > c.overlapping + c.secondRuns)
        Finding(who + IntText(busy) + " busy lines for " + IntText(c.refusedSeen) +
                " visits refused, " + IntText(c.overlapping) + " beside another and " +
                IntText(c.secondRuns) + " second runs");
      // A run of the casino is logged once, by its launcher or the next one.
      if (settled + busy > c.casinoRuns)
        Finding(who + IntText(settled + busy) + " visits logged for " + IntText(c.casinoRuns) +
                " runs of the casino");
      for (const auto& [node, clean] : c.cleanVisitsByNode) {
        if (leftByNode[node] < clean)
          Finding(who + IntText(clean) + " clean visits on node " + IntText(node) + ", " +
                  IntText(leftByNode[node]) + " logged as left");
      }
      if (host != c.Due())
        Finding(who + "the host holds " + Text(host) + ", the ledger " + Text(c.Due()));
    }
  }

  void Report(long long ms) {
    std::ostringstream out;
    out << "kill storm figures (seed " << seed << "):\n"
        << "  visits " << figures.visits << " on " << nodeCount << " nodes, " << figures.secondNodes
        << " second-node visits of a character in play, " << figures.followUps
        << " follow-up visits\n"
        << "  refused as busy " << figures.refused + figures.secondNodes << "\n"
        << "  faults planned " << figures.faultsPlanned << ", delivered:";
    for (int kind = 1; kind <= 8; ++kind)
      out << "\n    " << FaultName(static_cast<Fault>(kind)) << ": " << figures.delivered[kind]
          << " (and " << figures.missed[kind]
          << " that missed: the visit ended first, or the program was not running)";
    out << "\n  moments: after an answer " << figures.atAnswer << ", in the settlement "
        << figures.atSettlement << ", while a program ran " << figures.whenRunning << "\n"
        << "  stalled callers " << figures.stalls << "\n"
        << "  hands the callers saw " << figures.handsSeen << ", wagers whose end they never saw "
        << figures.wagersUnseen << ", unexplained gold " << figures.unexplainedGold << "\n"
        << "  discrepancies " << findings.size() << "\n"
        << "  run time " << ms / 1000.0 << " s";
    std::cout << out.str() << std::endl;
    RecordProperty("seed", std::to_string(seed));
    RecordProperty("discrepancies", static_cast<int>(findings.size()));
  }

  TempDir temp;
  std::string host, casino;
  std::string playersBefore;
  std::vector<std::string> newsBefore;
  int visitCount = 0, nodeCount = 0;
  int64_t biggestPayFigure = 1;
  uint64_t seed = 0;
  std::vector<Character> characters;
  std::mutex stormMutex;
  std::mutex findingsMutex;
  std::vector<std::string> findings;
  Figures figures;
  std::vector<std::string> timeline;  // every visit, as it ended
  SteadyClock::time_point stormStart = SteadyClock::now();
  long long MsSinceStart() const {
    return std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - stormStart)
        .count();
  }
};

TEST_F(KillStorm, NoGoldIsMadeLostOrMoved) {
  const SteadyClock::time_point start = SteadyClock::now();
  RunEveryNode([this](int nodeIndex, int node) { RunNode(nodeIndex, node); });
  RunEveryNode([this](int nodeIndex, int node) { FollowUp(nodeIndex, node); });
  CheckFiles();
  CheckLogAndNews();
  for (const std::string& stray : StrayPrograms(temp.path()))
    Finding("a program is still running: " + stray);
  Report(std::chrono::duration_cast<std::chrono::milliseconds>(SteadyClock::now() - start).count());

  std::string all;
  for (const std::string& f : findings) all += "\n  " + f;
  for (const Character& c : characters) {
    if (std::none_of(findings.begin(), findings.end(),
                     [&](const std::string& f) { return f.find(c.alias) != std::string::npos; }))
      continue;
    all += "\nthe visits of " + c.alias + " (player " + IntText(c.player) + "), from " +
           Text(c.start) + ":";
    for (const std::string& line : c.history) all += "\n  " + line;
    all += "\nits lines of the visit log:";
    for (const std::string& line : c.logLines) all += "\n  " + line;
  }
  if (!findings.empty()) {
    all += "\nevery visit, as it ended:";
    for (const std::string& line : timeline) all += "\n  " + line;
  }
  EXPECT_TRUE(findings.empty()) << "seed " << seed << ":" << all;
}

}  // namespace
