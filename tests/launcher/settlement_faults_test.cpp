// Faults around the settlement, with the real programs through the stand-in
// host: hang-ups signalled to the whole process group, programs killed at
// each moment, a failing bridge, a file that cannot be written, two nodes
// with one character. After each, the host's player.dat holds what the
// casino last saved, dayNet has the visit once and the news has it once;
// a settlement cut short is finished by the character's next visit before
// it plays. The caller is scripted over the standard streams (remote mode).
#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "launcher/launcher.h"
#include "launcher/settlement_journal.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/record_file.h"
#include "platform/record_lock.h"
#include "platform/text_file.h"
#include "shared/casino_player.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

const std::string kFaultBridge = EWC_FAULT_BRIDGE;
const std::string kAlias = "`@Morgana`2 the Red";  // host player 1, CASINO.PLY record 2
constexpr int kPlayer = 1;
constexpr int kRecord = 2;

// The processes of a group whose program is `name`.
std::vector<pid_t> ProcessesNamed(pid_t group, const std::string& name) {
  std::vector<pid_t> found;
  DIR* proc = opendir("/proc");
  if (proc == nullptr) return found;
  while (dirent* entry = readdir(proc)) {
    const pid_t pid = static_cast<pid_t>(std::atoi(entry->d_name));
    if (pid <= 0) continue;
    std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
    std::string line;
    std::getline(stat, line);
    // pid (comm) state ppid pgrp ...
    const size_t open = line.find('('), close = line.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    std::istringstream rest(line.substr(close + 2));
    std::string state;
    pid_t parent = 0, processGroup = 0;
    rest >> state >> parent >> processGroup;
    if (processGroup == group && state != "Z" && line.substr(open + 1, close - open - 1) == name)
      found.push_back(pid);
  }
  closedir(proc);
  return found;
}

void Kill(pid_t group, const std::string& name) {
  std::vector<pid_t> pids = ProcessesNamed(group, name);
  ASSERT_EQ(pids.size(), 1u) << name;
  kill(pids[0], SIGKILL);
}

const std::vector<CallerStep> kToFloor = {
    {"Your choice: ", "1"}, {"Press a key", " "}, {"Smash a key", " "}};

// One Blackjack hand of 10 (S stands; after a natural it is ignored), then
// the table and the floor are left.
const char kPlayAHandAndLeave[] = "BB10\rSLQ";
// The floor drawn again after the table: the hand has been saved.
const char kBackAtTheFloor[] = "Casino Floor";

std::vector<CallerStep> Steps(std::vector<std::vector<CallerStep>> parts) {
  std::vector<CallerStep> steps;
  for (auto& part : parts) steps.insert(steps.end(), part.begin(), part.end());
  return steps;
}

class SettlementFaultTest : public ::testing::Test {
 protected:
  void SetUp() override { Fresh(); }

  // A demo host game with the casino installed by the sysop utility, and an
  // earlier visit of the same host day in the caller's record.
  void Fresh() {
    temp.reset();
    temp.emplace();
    host = *temp / "wyrm";
    casino = host + "/ewcasino";
    ASSERT_EQ(SetUpCasinoHost(host), "");

    CasinoPlayer earlier;
    earlier.playerName = "`@Morgana`2 the";
    earlier.goldInHand = 999;
    earlier.recordNumber = kRecord;
    earlier.playMinutesLeft = 15;
    earlier.sessionNet = 300;
    earlier.dayNet = 100;
    earlier.hostDay = 1207;
    CasinoPlayerFile(casino + "/casino.ply").Write(kRecord, earlier);
    playersBefore = ReadFileBytes(host + "/player.dat");
    newsBefore = ReadFileBytes(ResolvePath(host + "/lognow.txt"));
  }

  void InstallFaultBridge() {
    ASSERT_EQ(rename((casino + "/pelvan").c_str(), (casino + "/pelvan.real").c_str()), 0);
    WriteFileBytes(casino + "/pelvan", ReadFileBytes(kFaultBridge));
    ASSERT_EQ(chmod((casino + "/pelvan").c_str(), 0755), 0);
  }
  void SetFault(const std::string& fault) { WriteFileBytes(casino + "/bridge-fault", fault); }

  CasinoPlayer Record() { return CasinoPlayerFile(casino + "/casino.ply").Read(kRecord); }

  // Waits until no program of an earlier visit holds the caller's record.
  void WaitUntilRecordFree() {
    ScopedWorkingDirectory inCasino(casino);
    for (int i = 0; i < 2000; ++i) {
      if (RecordLock::TryLock("casino.ply", (kRecord - 1) * 61, 61)) return;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ADD_FAILURE() << "the record stayed locked";
  }

  ProgramResult Visit(const std::vector<CallerStep>& steps, int node = 1) {
    return RunWithCaller("wyrmhold", {host, IntText(node), IntText(kPlayer), "--port", "1"}, host,
                         steps);
  }

  // A visit whose every program is killed at once in the middle of a game,
  // back at the floor after a hand the casino saved: the caller's record as
  // saved then (nothing when the floor never came back).
  std::optional<CasinoPlayer> KillEverythingMidGame() {
    std::optional<CasinoPlayer> saved;
    Visit(Steps({kToFloor, {{"Your Command", "BB10\rSL"}, {kBackAtTheFloor, "", [&](pid_t group) {
                                                             saved = Record();
                                                             kill(-group, SIGKILL);
                                                           }}}}));
    return saved;
  }

  // A second launcher for the same character on node 2, started as the
  // batch file would.
  ProgramResult SecondLauncher() {
    std::vector<std::string> info = ReadTextLines(ResolvePath(casino + "/INFO.1"));
    info[2] = "2";
    WriteTextLines(casino + "/INFO.2", info);
    return RunProgram(casino + "/tarnlip", {"INFO.2"}, casino, "", 10000);
  }

  // The host game gives the caller `hand` gold in hand, as its own play would.
  void SetHostHand(int32_t hand) {
    RecordFile players(host + "/player.dat", host_player_layout::kSize);
    HostPlayerRecord record(players.Read(kPlayer));
    record.setGoldInHand(hand);
    players.Write(kPlayer, record.bytes());
    playersBefore = ReadFileBytes(host + "/player.dat");
  }

  // The host's gold, bank and kept value of the caller after the visits; every
  // other byte of player.dat as it was.
  void ExpectHostHolds(const CasinoPlayer& saved) {
    const size_t size = host_player_layout::kSize;
    HostPlayerRecord expected(Bytes(playersBefore.begin() + kPlayer * size,
                                    playersBefore.begin() + (kPlayer + 1) * size));
    expected.setGoldInHand(saved.goldInHand);
    expected.setGoldInBank(saved.goldInBank);
    expected.setPassThrough(saved.passThrough);
    std::string players = playersBefore;
    players.replace(kPlayer * size, size,
                    std::string(expected.bytes().begin(), expected.bytes().end()));
    EXPECT_EQ(ReadFileBytes(host + "/player.dat"), players);
  }

  // The settlement of `saved`, and of nothing else, has happened once.
  void ExpectSettledOnce(const CasinoPlayer& saved) {
    ExpectHostHolds(saved);
    EXPECT_EQ(Record().dayNet, 100 + saved.sessionNet);
    EXPECT_EQ(ReadFileBytes(ResolvePath(host + "/lognow.txt")),
              newsBefore + Crlf(NewsLines(kAlias, saved.sessionNet, 0)));
    EXPECT_FALSE(PathExists(casino + "/settle.2"));
  }

  // The visit log's lines without their time stamps, which must be of the
  // form "YYYY-MM-DD HH:MM:SS ".
  std::vector<std::string> LogLines() {
    std::vector<std::string> lines;
    if (!PathExists(casino + "/ewcasino.log")) return lines;
    for (const std::string& line : ReadTextLines(casino + "/ewcasino.log")) {
      const std::string stamp = line.substr(0, 20);
      const std::string form = "dddd-dd-dd dd:dd:dd ";
      bool ok = stamp.size() == form.size();
      for (size_t i = 0; ok && i < form.size(); ++i)
        ok = form[i] == 'd' ? std::isdigit(static_cast<unsigned char>(stamp[i])) != 0
                            : stamp[i] == form[i];
      EXPECT_TRUE(ok) << line;
      lines.push_back(line.substr(std::min<size_t>(20, line.size())));
    }
    return lines;
  }

  static std::string LogLine(int node, const std::string& how, const CasinoPlayer& before,
                             const CasinoPlayer& after, int32_t net) {
    return "node " + IntText(node) + " player 1 \"`@Morgana`2 the Red\" ended " + how + " gold " +
           IntText(before.goldInHand) + "+" + IntText(before.goldInBank) + " -> " +
           IntText(after.goldInHand) + "+" + IntText(after.goldInBank) + " net " + IntText(net);
  }

  static CasinoPlayer HostStart() {
    CasinoPlayer p;
    p.goldInHand = 25000;
    p.goldInBank = 120000;
    return p;
  }

  std::optional<TempDir> temp;
  std::string host, casino;
  std::string playersBefore, newsBefore;
};

// The BBS hangs up (SIGHUP, then SIGTERM, to the whole process group) while
// the bridge hands the gold back: the bridge and the launcher finish.
TEST_F(SettlementFaultTest, AHangUpDuringTheBridgeWriteDoesNotStopTheSettlement) {
  InstallFaultBridge();
  SetFault("hang-up");
  ProgramResult r = Visit(Steps({kToFloor, {{"Your Command", kPlayAHandAndLeave}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_FALSE(PathExists(casino + "/bridge-fault"));  // the fault was met

  const CasinoPlayer saved = Record();
  CasinoPlayer unfolded = saved;
  unfolded.dayNet = 100;
  ExpectSettledOnce(unfolded);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{LogLine(1, "left", HostStart(), saved, saved.sessionNet)}));
  EXPECT_TRUE(PathExists(casino + "/wyrmtmp.1"));
}

// The launcher killed just before, while and just after the bridge writes,
// and a bridge that fails or is killed itself: the host resumes, and the
// character's next visit finishes the settlement first.
TEST_F(SettlementFaultTest, AFaultAtTheBridgeIsSettledByTheNextVisit) {
  const char* faults[] = {"kill-before", "kill-during", "kill-after", "fail", "killed"};
  for (const char* fault : faults) {
    SCOPED_TRACE(fault);
    Fresh();
    InstallFaultBridge();
    SetFault(fault);
    std::optional<CasinoPlayer> saved;
    ProgramResult r = Visit(Steps({kToFloor,
                                   {{"Your Command", kPlayAHandAndLeave},
                                    {"Your choice: ", "1",
                                     [&](pid_t) {
                                       WaitUntilRecordFree();
                                       saved = Record();
                                     }},
                                    {"Press a key", " "},
                                    {"Smash a key", " "},
                                    {"Your Command", "Q"},
                                    {"Your choice: ", "q"}}}));
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    ASSERT_TRUE(saved);
    EXPECT_EQ(saved->dayNet, 100);  // not folded before the gold was back
    ExpectSettledOnce(*saved);
    EXPECT_EQ(LogLines(),
              (std::vector<std::string>{LogLine(1, "error", HostStart(), *saved, saved->sessionNet),
                                        LogLine(1, "left", *saved, *saved, 0)}));
  }
}

// A wyrmtmp.1 that cannot be written (here a folder, which holds for every
// user) is reported; the visit is settled all the same.
TEST_F(SettlementFaultTest, AnUnwritableWyrmtmpCopyIsReportedAndChangesNothingElse) {
  ASSERT_EQ(mkdir((casino + "/wyrmtmp.1").c_str(), 0755), 0);
  ProgramResult r =
      Visit(Steps({kToFloor, {{"Your Command", kPlayAHandAndLeave}}, {{"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_NE(r.err.find("wyrmtmp.1"), std::string::npos) << r.err;
  const CasinoPlayer saved = Record();
  CasinoPlayer unfolded = saved;
  unfolded.dayNet = 100;
  ExpectSettledOnce(unfolded);
  std::vector<std::string> info = ReadTextLines(ResolvePath(casino + "/INFO.1"));
  EXPECT_EQ(ReadFileBytes(host + "/INFO.1"),
            Crlf(DropLinesWithTime(info, IntText(saved.bbsMinutesLeft))));
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{LogLine(1, "left", HostStart(), saved, saved.sessionNet)}));
}

// A second launcher for the character while the first visit plays: refused
// with a message, changing nothing but the log.
TEST_F(SettlementFaultTest, TwoLaunchersOnOneRecord) {
  ProgramResult second;
  std::string casinoPlayersAtSecond;
  ProgramResult r = Visit(Steps({kToFloor,
                                 {{"Your Command", "Q",
                                   [&](pid_t) {
                                     casinoPlayersAtSecond = ReadFileBytes(casino + "/casino.ply");
                                     second = SecondLauncher();
                                   }},
                                  {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  EXPECT_EQ(second.exitCode, 24) << second.err;
  EXPECT_NE(second.out.find("Your character is already in the casino on another node.\r\n"),
            std::string::npos)
      << second.out;
  EXPECT_EQ(second.out.find("vexmoor"), std::string::npos);

  // The second changed nothing: the first's record as it was, the host as the
  // first left it, no files of node 2.
  const CasinoPlayer saved = Record();
  ExpectSettledOnce(saved);
  EXPECT_FALSE(PathExists(casino + "/wyrmtmp.2"));
  EXPECT_FALSE(PathExists(casino + "/temp.2"));
  EXPECT_FALSE(PathExists(host + "/INFO.2"));
  CasinoPlayer atSecond = DecodeCasinoPlayer(
      Bytes(casinoPlayersAtSecond.begin() + 61, casinoPlayersAtSecond.begin() + 122));
  EXPECT_EQ(LogLines(), (std::vector<std::string>{LogLine(2, "busy", atSecond, atSecond, 0),
                                                  LogLine(1, "left", HostStart(), saved, 0)}));
}

// The casino killed in the middle of a visit: the launcher settles what it
// last saved, and the visit ended in error.
TEST_F(SettlementFaultTest, TheCasinoKilledMidGameIsSettledFromItsLastSave) {
  std::optional<CasinoPlayer> saved;
  ProgramResult r = Visit(Steps({kToFloor,
                                 {{"Your Command", "BB10\rSL"},
                                  {kBackAtTheFloor, "",
                                   [&](pid_t group) {
                                     // The hand is saved; the caller is back at the floor.
                                     saved = Record();
                                     Kill(group, "vexmoor");
                                   }},
                                  {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  ASSERT_TRUE(saved);
  CasinoPlayer unfolded = *saved;
  unfolded.dayNet = 100;
  ExpectSettledOnce(unfolded);
  EXPECT_EQ(
      LogLines(),
      (std::vector<std::string>{LogLine(1, "error", HostStart(), *saved, saved->sessionNet)}));
}

// The launcher killed while the casino plays. The casino it started ends at
// once as on carrier loss (its parent has gone) and lets go of the
// character; the next visit settles the killed one's first.
TEST_F(SettlementFaultTest, TheLauncherKilledMidGameIsSettledByTheNextVisit) {
  std::optional<CasinoPlayer> saved;
  std::vector<pid_t> casinoLeft;
  ProgramResult r = Visit(Steps({kToFloor,
                                 {{"Your Command", "BB10\rSL"},
                                  {kBackAtTheFloor, "",
                                   [&](pid_t group) {
                                     saved = Record();
                                     Kill(group, "tarnlip");
                                     WaitUntilRecordFree();
                                     casinoLeft = ProcessesNamed(group, "vexmoor");
                                   }},
                                  {"Your choice: ", "1"},
                                  {"Press a key", " "},
                                  {"Smash a key", " "},
                                  {"Your Command", "Q"},
                                  {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  ASSERT_TRUE(saved);
  EXPECT_TRUE(casinoLeft.empty()) << "the casino plays on without its launcher";
  ExpectSettledOnce(*saved);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{LogLine(1, "error", HostStart(), *saved, saved->sessionNet),
                                      LogLine(1, "left", *saved, *saved, 0)}));
}

// Every program of the visit killed at once in the middle of a game: the
// host's player.dat still has the gold of before. The next visit must not
// load that: it settles the killed visit first.
TEST_F(SettlementFaultTest, EverythingKilledMidGameIsSettledByTheNextVisit) {
  const std::optional<CasinoPlayer> saved = KillEverythingMidGame();
  ASSERT_TRUE(saved);
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), playersBefore);
  WaitUntilRecordFree();

  ProgramResult r = Visit(Steps({kToFloor, {{"Your Command", "Q"}, {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  ExpectSettledOnce(*saved);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{LogLine(1, "error", HostStart(), *saved, saved->sessionNet),
                                      LogLine(1, "left", *saved, *saved, 0)}));
}

// A 0-byte journal (the launcher killed, or the disk full, between creating
// it and writing it) or one cut in its first copy: the casino never ran
// under it, so it owes nothing; it goes and the visit plays.
TEST_F(SettlementFaultTest, AJournalWithNoWholeCopyOwesNothing) {
  SettlementJournal open;
  open.nodeNumber = 1;
  open.hostPlayerNumber = kPlayer;
  open.gameAlias = kAlias;
  open.before = open.left = Record();
  const std::string copy = Crlf(JournalLines(open));
  for (const std::string& journal :
       {std::string(), copy.substr(0, 30), copy.substr(0, 300), copy.substr(0, copy.size() - 1)}) {
    SCOPED_TRACE(journal.size());
    Fresh();
    WriteFileBytes(casino + "/settle.2", journal);
    ProgramResult r = Visit(Steps({kToFloor, {{"Your Command", "Q"}, {"Your choice: ", "q"}}}));
    ASSERT_FALSE(r.timedOut) << r.out << r.err;
    EXPECT_EQ(r.out.find("please tell the sysop"), std::string::npos) << r.out;
    EXPECT_FALSE(PathExists(casino + "/settle.2"));
    const CasinoPlayer saved = Record();
    ExpectSettledOnce(saved);
    EXPECT_EQ(LogLines(), (std::vector<std::string>{LogLine(1, "left", HostStart(), saved, 0)}));
  }
}

// A deposit the caller was told "Done!", then the line drops: the booking
// stands in the host's record.
TEST_F(SettlementFaultTest, AHangUpAfterADepositKeepsIt) {
  ProgramResult r = Visit(
      Steps({kToFloor,
             {{"Your Command", "V"}, {"Your command", "D"}, {"AMOUNT:", "100\r"}, {"Done!", ""}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  CasinoPlayer deposited = HostStart();
  deposited.goldInHand -= 100;
  deposited.goldInBank += 100;
  deposited.passThrough = Record().passThrough;
  ExpectHostHolds(deposited);
  EXPECT_EQ(LogLines(),
            (std::vector<std::string>{LogLine(1, "carrier", HostStart(), deposited, 0)}));
}

// A visit that buys a lottery ticket: its line's net is the gold's change,
// the ticket and any prize with the tables' result.
TEST_F(SettlementFaultTest, ALotteryVisitLogsTheGoldsChange) {
  ProgramResult r = Visit(Steps({kToFloor,
                                 {{"Your Command", "L"},
                                  {"Would You like to play? Y/N ;", "Y"},
                                  {"Pick your six numbers", "1\r2\r3\r4\r5\r6\r"},
                                  {"Press A Key", " "},
                                  {"Your Command", "Q"},
                                  {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  const CasinoPlayer saved = Record();
  ASSERT_EQ(saved.lotteryPlayed, 1);
  const int32_t change = saved.goldInHand + saved.goldInBank - 145000;
  EXPECT_EQ(change, saved.sessionNet - 10 + saved.lotteryWon);
  EXPECT_EQ(LogLines(), (std::vector<std::string>{LogLine(1, "left", HostStart(), saved, change)}));
}

// A visit cut short (everything killed mid game), then the host game gives
// the character 7777: the next visit keeps the 7777 and adds the visit's
// change. With a 100 MB visit log from before, the resumed settlement reads
// only what follows its recorded offset: its memory stays that of a visit.
TEST_F(SettlementFaultTest, ACutVisitThenTheHostsGoldIsSettledByDifference) {
  constexpr size_t kLogSize = 100u << 20;
  const std::string earlierLine =
      "2024-05-06 12:34:56 node 3 player 9 \"Someone Else\" ended left gold 1+2 -> 3+4 net 4\r\n";
  std::string log;
  log.reserve(kLogSize + earlierLine.size());
  while (log.size() < kLogSize) log += earlierLine;
  WriteFileBytes(casino + "/ewcasino.log", log);
  const size_t logSize = log.size();
  std::string().swap(log);  // a program started by fork would count it as its own

  const std::optional<CasinoPlayer> saved = KillEverythingMidGame();
  ASSERT_TRUE(saved);
  WaitUntilRecordFree();
  SetHostHand(7777);

  ProgramResult r = Visit(Steps({kToFloor, {{"Your Command", "Q"}, {"Your choice: ", "q"}}}));
  ASSERT_FALSE(r.timedOut) << r.out << r.err;
  CasinoPlayer settled = *saved;
  settled.goldInHand = 7777 + (saved->goldInHand - HostStart().goldInHand);
  ExpectHostHolds(settled);
  EXPECT_EQ(Record().dayNet, 100 + saved->sessionNet);
  EXPECT_FALSE(PathExists(casino + "/settle.2"));
  CasinoPlayer found = HostStart();
  found.goldInHand = 7777;
  const std::vector<std::string> lines = ReadTextLinesFrom(casino + "/ewcasino.log", logSize);
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0].substr(20), LogLine(1, "error", found, settled, settled.goldInHand - 7777));

  rusage usage{};
  ASSERT_EQ(getrusage(RUSAGE_CHILDREN, &usage), 0);
#ifndef __SANITIZE_ADDRESS__
  // The sanitizers' shadow memory alone takes more than that.
  EXPECT_LT(usage.ru_maxrss, 32 * 1024) << "kB at most in any program of the visits";
#endif
  RecordProperty("largest_program_kb", static_cast<int>(usage.ru_maxrss));
  RecordProperty("resumed_visit_ms", static_cast<int>(r.elapsedMs));
}

}  // namespace
