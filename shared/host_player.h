// player.dat of the host game: 236-byte records numbered from 0. Only the
// named fields are read or changed; every other byte is carried through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "platform/record_file.h"
#include "platform/record_lock.h"

class HostPlayerRecord {
 public:
  HostPlayerRecord();  // 236 zero bytes
  explicit HostPlayerRecord(Bytes bytes);

  const Bytes& bytes() const { return bytes_; }

  // The length-prefixed name (its characters only).
  std::string hostName() const;
  int32_t goldInHand() const;
  int32_t goldInBank() const;
  int16_t level() const;
  uint16_t dayMarker() const;
  int16_t passThrough() const;
  int8_t extraByte() const;

  void setGoldInHand(int32_t value);
  void setGoldInBank(int32_t value);
  void setPassThrough(int16_t value);
  // Only the stand-in host and tests write these.
  void setHostName(const std::string& name);
  void setLevel(int16_t value);
  void setDayMarker(uint16_t value);
  void setExtraByte(int8_t value);

 private:
  Bytes bytes_;
};

// The lock on record `index` of player.dat at `playerPath` (its own bytes)
// that every read-modify-write of the record holds, so that the host's day
// marker and the bridge's gold never overwrite each other: taken just before
// the record is read, given back once it is written. Waits for at most
// kLockPatience; empty when another process held it all that time.
std::optional<RecordLock> LockHostRecord(const std::string& playerPath, int64_t index);
