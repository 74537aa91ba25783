#include "casino/session.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "casino/bank.h"
#include "casino/blackjack.h"
#include "casino/draw_poker.h"
#include "casino/limits.h"
#include "casino/lottery.h"
#include "door/fexist.h"
#include "platform/file_error.h"
#include "platform/number_text.h"
#include "platform/paths.h"
#include "platform/text_file.h"
#include "shared/bytes.h"
#include "shared/casino_config.h"
#include "shared/colour_codes.h"
#include "shared/exchange_file.h"
#include "shared/file_names.h"
#include "shared/game_options.h"

namespace {

constexpr int16_t kNoDailyLimitMinutes = 1000;

// The host player number on the drop file's first line. A line that names
// no host player is refused before any file is opened for writing: taken as
// a number some other way it would reach another character's record.
int ReadHostPlayerNumber(const std::string& dropFilePath) {
  const std::vector<std::string> first = ReadFirstTextLines(dropFilePath, 1);
  const std::optional<int> number = HostPlayerNumber(first.empty() ? "" : first[0]);
  if (!number) {
    throw FileError("read", dropFilePath, 0,
                    "line 1 names no host player (a whole number 0 to " +
                        IntText(kHighestHostPlayerNumber) + ")");
  }
  return *number;
}

// An exchange file left behind by an earlier visit of this node must never
// be read as this caller's, so every spelling of it goes before the bridge
// runs: a bridge run that is cut short then leaves no exchange file at all.
void RemoveExchangeFile(const std::string& name) {
  for (;;) {
    if (unlink(ResolvePath(name).c_str()) == 0) continue;
    if (errno == ENOENT) return;
    throw FileError("remove", name, errno);
  }
}

// The host values the bridge fetched, from an exchange file that must be
// the one written for this caller's host record.
ExchangeFormA FetchedHostValues(const std::string& exchangeFile, int hostPlayerNumber) {
  ExchangeFormA host = ReadFormA(exchangeFile);
  if (HostPlayerNumber(host.recordLine) != hostPlayerNumber) {
    throw FileError("read", exchangeFile, 0,
                    "line 1 does not name host player " + IntText(hostPlayerNumber));
  }
  return host;
}

void DailyReset(CasinoVisit& visit) {
  CasinoPlayer& player = visit.player;
  player.playMinutesLeft = visit.options.dailyMinutes;
  player.brokeBank = 0;
  player.dayNet = 0;
  player.lotteryPlayed = 0;
  player.lotteryWon = 0;
}

// The record at the caller's number may be someone else's (an earlier holder
// of the host player number, or nobody yet). A record whose name starts with
// the caller's alias (cut to the field) is the caller's.
void ReturningPlayerTest(CasinoVisit& visit, uint16_t dayMarker) {
  CasinoPlayer& player = visit.player;
  const std::string& alias = visit.call.gameAlias;
  const std::string cutAlias = alias.substr(0, player.playerName.size());
  if (player.playerName.compare(0, cutAlias.size(), cutAlias) == 0) {
    if (static_cast<uint16_t>(player.hostDay) != dayMarker) {
      DailyReset(visit);
      player.hostDay = static_cast<int16_t>(dayMarker);
    }
    return;
  }
  player.playerName = FitText(alias, player.playerName.size());
  player.hostDay = static_cast<int16_t>(dayMarker);
  DailyReset(visit);
}

// Steps up to the gates: options and record loaded, host values fetched
// through the bridge, the day's rules applied and the record saved once.
void StartUp(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorClearScreen();
  visit.hostPlayerNumber = ReadHostPlayerNumber(visit.call.dropFilePath);
  visit.playerFile = std::make_unique<CasinoPlayerFile>(kCasinoPlayerFile);
  // The casino never writes the options, so a read-only file serves as well.
  visit.optionsFile = std::make_unique<RecordFile>(
      kGameOptionsFileOfCasino, game_options_layout::kSize, RecordFile::Open::ReadOnly);
  visit.options = ReadGameOptions(*visit.optionsFile);
  const int16_t recordNumber = static_cast<int16_t>(visit.hostPlayerNumber + 1);
  visit.player = visit.playerFile->Read(recordNumber);
  visit.player.recordNumber = recordNumber;

  if (!FileExists(kCasinoConfigFile)) {
    kit.DoorPrintLine("Error config.dat not found ! run install.exe .");
    std::fprintf(stderr, "vexmoor: %s not found in %s\n", kCasinoConfigFile,
                 WorkingDirectory().c_str());
    kit.DoorWait(Ticks(30));
    kit.DoorExit();
  }
  const CasinoConfig config = ReadCasinoConfig(kCasinoConfigFile);
  visit.nodeNumber = NodeNumber(visit.call.dropFilePath);
  const std::string node = IntText(visit.nodeNumber);
  RemoveExchangeFile(kExchangeFilePrefix + node);
  kit.DoorRunCommand("pelvan Read " + IntText(visit.hostPlayerNumber) + " " +
                     kExchangeFilePrefixToBridge + node + " " + config.hostDir + "\\" +
                     kHostPlayerFileToBridge);
  const ExchangeFormA host = FetchedHostValues(kExchangeFilePrefix + node, visit.hostPlayerNumber);
  visit.player.goldInHand = host.goldInHand;
  visit.player.goldInBank = host.goldInBank;
  visit.player.level = host.level;
  visit.player.passThrough = host.passThrough;

  visit.displayName = visit.call.gameAlias;
  if (!visit.displayName.empty() && visit.displayName[0] == '`') {
    visit.displayName = ConvertLeadingColourCode(visit.call.gameAlias);
  }
  visit.lastChargeTime = visit.clock.TimeOfDay();
  ComputeLimits(visit);
  SetPairRankName(visit);
  ReturningPlayerTest(visit, host.dayMarker);
  visit.player.sessionNet = 0;
  // The first save already holds the caller's real BBS minutes, so a visit
  // that ends before its first play-time charge (a gate, a lost line at the
  // entrance) hands those back rather than the previous visit's.
  RefreshBbsMinutesLeft(visit);
  SavePlayer(visit);
  if (visit.options.dailyMinutes == 0) visit.player.playMinutesLeft = kNoDailyLimitMinutes;
}

void Gates(CasinoVisit& visit) {
  if (visit.player.brokeBank > 0) ShowBrokeTheBank(visit);
  if (visit.player.playMinutesLeft < 1) ShowTooTired(visit);
}

void Entrance(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorShowFile(kEntranceArtFile);
  kit.DoorLocate(22, 1);
  kit.DoorPrint(kit.DoorCenter("Press a key"));
  kit.DoorGetKey();
}

void TitleScreen(DoorKit& kit) {
  kit.DoorColor(PcColour::kWhite);
  for (int i = 0; i < 3; ++i) kit.DoorPrintLine("");
  kit.DoorPrintLine("  Wyrmhold - \x1b[0;32mCasino module V1.0");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  kit.DoorColor(PcColour::kYellow);
  kit.DoorPrintLine("  -=<* Smash a key *>=-");
  kit.DoorGetKey();
}

void FloorDisplay(DoorKit& kit) {
  kit.DoorClearScreen();
  kit.DoorPrintLine("");
  kit.DoorColor(PcColour::kWhite);
  kit.DoorPrintLine("  Ember Wyvern Casino - \x1b[0;32mCasino Floor\x1b[31m");
  kit.DoorColor(PcColour::kMagenta);
  kit.DoorPrintLine("-=-=-=-=-=--=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=-=");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("  As you enter the casino you are almost overcome by the smoke.");
  kit.DoorPrintLine("  There must be 100s of gamblers in here playing the games and");
  kit.DoorPrintLine("  hoping for the big win. Some are happy and excited to be here");
  kit.DoorPrintLine("  while others are cursing over the money they've lost already.");
  kit.DoorPrintLine("  You notice an empty seat at a black jack table.");
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("");
  kit.DoorPrintLine("  (\x1b[35mB\x1b[32m)lack Jack table");
  kit.DoorPrintLine("  (\x1b[35mD\x1b[32m)raw Poker ");
  kit.DoorPrintLine("  (\x1b[35mL\x1b[32m)ottery Agent");
  kit.DoorPrintLine("  (\x1b[35mV\x1b[32m)isit Bank");
  kit.DoorPrintLine("  (\x1b[35mR\x1b[32m)eturn to WYRM");
}

std::string FloorPrompt(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  kit.DoorColor(PcColour::kGreen);
  kit.DoorPrintLine("");
  kit.DoorPrintLine("  (B,D,V,R,Q)    (? for menu)");
  kit.DoorPrintLine("");
  return kit.DoorPromptKey("  Your Command, \x1b[1;32m" + visit.displayName + "?  :\x1b[0;32m",
                           "BVDJRLQ?");
}

}  // namespace

void CasinoFloor(CasinoVisit& visit) {
  DoorKit& kit = visit.kit;
  TitleScreen(kit);
  bool redraw = true;
  for (;;) {
    if (redraw) FloorDisplay(kit);
    const std::string key = FloorPrompt(visit);
    // The charge comes first, so time running out ends the visit whatever the key.
    ChargePlayTime(visit);
    redraw = true;
    if (key == "B") {
      PlayBlackjack(visit);
    } else if (key == "D") {
      PlayDrawPoker(visit);
    } else if (key == "L") {
      VisitLottery(visit);
    } else if (key == "V") {
      VisitBank(visit);
    } else if (key == "J") {
      kit.DoorPrintLine("");
      kit.DoorPrintLine("");
      kit.DoorPrintLine("  Jewelery shop is under construction, Try again later.");
      redraw = false;
    } else if (key == "R" || key == "Q") {
      return;
    }
  }
}

void RunCasinoSession(DoorKit& kit, Clock& clock, const DoorCall& call, uint64_t seed) {
  CasinoVisit visit(kit, clock, call, seed);
  StartUp(visit);
  Gates(visit);
  Entrance(visit);
  visit.player.entryTotal = GoldTotal(visit.player);
  CasinoFloor(visit);
  SavePlayer(visit);
  visit.optionsFile.reset();
  SaveAndLeave(visit);
}
