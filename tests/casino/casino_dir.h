// A casino directory for running the real vexmoor and pelvan: config.dat, the
// options, the host game's player.dat in a host directory, a type-9 drop file
// for a remote ANSI caller, the entrance art, and the bridge in place.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "shared/casino_player.h"
#include "shared/game_options.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

struct DropFacts {
  std::string hostPlayerNumber = "4";
  std::string gameAlias = "Bob";
  std::string minutesLeft = "60";
  std::string graphics = "3";  // above 1 ANSI, otherwise plain
  std::string fileName = "INFO.1";
};

class CasinoDir {
 public:
  CasinoDir();

  const std::string& path() const { return dir_.path(); }
  std::string operator/(const std::string& name) const { return dir_ / name; }
  std::string hostDir() const { return dir_ / "WYRM"; }

  void WriteConfig();
  void WriteOptions(const GameOptions& options);
  // Host player records 0, 1, ... in order.
  void WriteHostPlayers(const std::vector<HostPlayerRecord>& records);
  void WriteDropFile(const DropFacts& facts);
  void WriteRecord(int recordNumber, const CasinoPlayer& player);
  // Puts a shell script in the bridge's place, for a bridge that fails or
  // writes what a real one would not.
  void UseBridgeScript(const std::string& script);
  CasinoPlayer ReadRecord(int recordNumber) const;

  // vexmoor with the drop file, every key given at once, then end of input.
  ProgramResult Run(const std::string& keys, const std::string& dropFile = "INFO.1") const;

 private:
  TempDir dir_;
};

// A host player record with the values the casino fetches.
HostPlayerRecord HostPlayer(const std::string& name, int32_t goldInHand, int32_t goldInBank,
                            int16_t level, uint16_t dayMarker, int16_t passThrough = 0);

// Sleeps while the wall clock is within two seconds of a new minute, so that
// a run that charges play time by the minute does not straddle one.
void WaitClearOfMinuteBoundary();
