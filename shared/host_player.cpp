#include "shared/host_player.h"

#include <algorithm>

#include "shared/bytes.h"
#include "shared/layouts.h"

namespace L = host_player_layout;

HostPlayerRecord::HostPlayerRecord() : bytes_(L::kSize, 0) {}

HostPlayerRecord::HostPlayerRecord(Bytes bytes) : bytes_(std::move(bytes)) {
  bytes_.resize(L::kSize, 0);
}

std::string HostPlayerRecord::hostName() const {
  // The length byte may claim more than the record holds; take what is there.
  size_t length = std::min<size_t>(bytes_[L::kHostName], L::kSize - L::kHostName - 1);
  return GetText(bytes_, L::kHostName + 1, length);
}

int32_t HostPlayerRecord::goldInHand() const {
  return GetInt32(bytes_, L::kGoldInHand);
}
int32_t HostPlayerRecord::goldInBank() const {
  return GetInt32(bytes_, L::kGoldInBank);
}
int16_t HostPlayerRecord::level() const {
  return GetInt16(bytes_, L::kLevel);
}
uint16_t HostPlayerRecord::dayMarker() const {
  return GetUint16(bytes_, L::kDayMarker);
}
int16_t HostPlayerRecord::passThrough() const {
  return GetInt16(bytes_, L::kPassThrough);
}
int8_t HostPlayerRecord::extraByte() const {
  return static_cast<int8_t>(bytes_[L::kExtraByte]);
}

void HostPlayerRecord::setGoldInHand(int32_t v) {
  PutInt32(bytes_, L::kGoldInHand, v);
}
void HostPlayerRecord::setGoldInBank(int32_t v) {
  PutInt32(bytes_, L::kGoldInBank, v);
}
void HostPlayerRecord::setPassThrough(int16_t v) {
  PutInt16(bytes_, L::kPassThrough, v);
}
void HostPlayerRecord::setLevel(int16_t v) {
  PutInt16(bytes_, L::kLevel, v);
}
void HostPlayerRecord::setDayMarker(uint16_t v) {
  PutInt16(bytes_, L::kDayMarker, static_cast<int16_t>(v));
}
void HostPlayerRecord::setExtraByte(int8_t v) {
  bytes_[L::kExtraByte] = static_cast<uint8_t>(v);
}

void HostPlayerRecord::setHostName(const std::string& name) {
  // The host reserves the bytes up to the gold field for the name.
  size_t length = std::min<size_t>(name.size(), L::kGoldInHand - L::kHostName - 1);
  bytes_[L::kHostName] = static_cast<uint8_t>(length);
  for (size_t i = 0; i < length; ++i) bytes_[L::kHostName + 1 + i] = static_cast<uint8_t>(name[i]);
}

std::optional<RecordLock> LockHostRecord(const std::string& playerPath, int64_t index) {
  return RecordLock::TryLock(playerPath, index * L::kSize, L::kSize, kLockPatience);
}
