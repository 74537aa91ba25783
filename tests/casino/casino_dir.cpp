#include "tests/casino/casino_dir.h"

#include <chrono>
#include <ctime>
#include <filesystem>
#include <thread>

#include "platform/record_file.h"
#include "platform/text_file.h"
#include "shared/casino_config.h"
#include "shared/game_options.h"
#include "shared/host_player.h"

CasinoDir::CasinoDir() {
  std::filesystem::create_directory(hostDir());
  std::filesystem::create_symlink(BinDir() + "/pelvan", dir_ / "pelvan");
  WriteFileBytes(dir_ / "embrcas.ans", "\x1b[1;31m*ART*\x1b[0m\r\n");
}

void CasinoDir::WriteConfig() {
  WriteCasinoConfig(dir_ / "config.dat",
                    {"Sysop", "Test BBS", "", "", "", hostDir(), hostDir() + "\\ewcasino"});
}

void CasinoDir::WriteOptions(const GameOptions& options) {
  RecordFile file(dir_ / "ewcasino.cfg", game_options_layout::kSize);
  WriteGameOptions(file, options);
}

// The place in the vector is the record number, so a test that needs record 4 must pass at least
// five records.
void CasinoDir::WriteHostPlayers(const std::vector<HostPlayerRecord>& records) {
  RecordFile file(hostDir() + "/player.dat", host_player_layout::kSize);
  for (size_t i = 0; i < records.size(); ++i)
    file.Write(static_cast<int64_t>(i), records[i].bytes());
}

void CasinoDir::WriteDropFile(const DropFacts& f) {
  WriteTextLines(dir_ / f.fileName, {f.hostPlayerNumber, f.graphics, "", "", f.minutesLeft,
                                     f.gameAlias, "Robert", "Tester", "1", "38400"});
}

void CasinoDir::WriteRecord(int recordNumber, const CasinoPlayer& player) {
  CasinoPlayerFile(dir_ / "CASINO.PLY").Write(recordNumber, player);
}

void CasinoDir::UseBridgeScript(const std::string& script) {
  // The link has to go first: a write through it would land in the built pelvan that it points to,
  // not in this directory.
  std::filesystem::remove(dir_ / "pelvan");
  WriteFileBytes(dir_ / "pelvan", "#!/bin/sh\n" + script + "\n");
  // The script is started as a program, so it needs the execute bits; together these make mode
  // 755.
  std::filesystem::permissions(dir_ / "pelvan", std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
}

CasinoPlayer CasinoDir::ReadRecord(int recordNumber) const {
  return CasinoPlayerFile(dir_ / "CASINO.PLY").Read(recordNumber);
}

ProgramResult CasinoDir::Run(const std::string& keys, const std::string& dropFile) const {
  return RunProgram("vexmoor", {dropFile}, dir_.path(), keys);
}

HostPlayerRecord HostPlayer(const std::string& name, int32_t goldInHand, int32_t goldInBank,
                            int16_t level, uint16_t dayMarker, int16_t passThrough) {
  HostPlayerRecord record;
  record.setHostName(name);
  record.setGoldInHand(goldInHand);
  record.setGoldInBank(goldInBank);
  record.setLevel(level);
  record.setDayMarker(dayMarker);
  record.setPassThrough(passThrough);
  return record;
}

void WaitClearOfMinuteBoundary() {
  for (;;) {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // A reading of 57 still leaves more than two seconds of the minute. From 58 on the clock is
    // read again every quarter second until the seconds start over at 0.
    if (local.tm_sec < 58) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
  }
}
