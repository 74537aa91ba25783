// player.dat of the host game: 236-byte records numbered from 0. Only the
// fields of the table below are read or changed, each on its own; every
// other byte is carried through.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <type_traits>

#include "platform/record_file.h"
#include "platform/record_lock.h"
#include "shared/record_fields.h"

// The host record's values the system touches.
struct HostPlayerFields {
  std::string hostName;  // its characters only
  int32_t goldInHand = 0;
  int32_t goldInBank = 0;
  int16_t level = 0;
  uint16_t dayMarker = 0;
  int16_t passThrough = 0;  // kept by the casino and handed back unchanged
  int8_t extraByte = 0;
};

inline constexpr FieldTable<HostPlayerFields, 7> kHostPlayerFields = {{
    // The host reserves the bytes up to the gold for the name.
    {0, 109, &HostPlayerFields::hostName, TextForm::kLengthPrefixed},
    {109, 4, &HostPlayerFields::goldInHand},
    {113, 4, &HostPlayerFields::goldInBank},
    {127, 2, &HostPlayerFields::level},
    {129, 2, &HostPlayerFields::dayMarker},
    {156, 2, &HostPlayerFields::passThrough},
    {162, 1, &HostPlayerFields::extraByte},
}};

namespace host_player_layout {
constexpr size_t kSize = 236;
}  // namespace host_player_layout
static_assert(TableIsSound(kHostPlayerFields) &&
              TableEnd(kHostPlayerFields) <= host_player_layout::kSize);

class HostPlayerRecord {
 public:
  HostPlayerRecord();  // 236 zero bytes
  explicit HostPlayerRecord(Bytes bytes);

  const Bytes& bytes() const { return bytes_; }

  std::string hostName() const { return Get<&HostPlayerFields::hostName>(); }
  int32_t goldInHand() const { return Get<&HostPlayerFields::goldInHand>(); }
  int32_t goldInBank() const { return Get<&HostPlayerFields::goldInBank>(); }
  int16_t level() const { return Get<&HostPlayerFields::level>(); }
  uint16_t dayMarker() const { return Get<&HostPlayerFields::dayMarker>(); }
  int16_t passThrough() const { return Get<&HostPlayerFields::passThrough>(); }
  int8_t extraByte() const { return Get<&HostPlayerFields::extraByte>(); }

  void setGoldInHand(int32_t value) { Set<&HostPlayerFields::goldInHand>(value); }
  void setGoldInBank(int32_t value) { Set<&HostPlayerFields::goldInBank>(value); }
  void setPassThrough(int16_t value) { Set<&HostPlayerFields::passThrough>(value); }
  // Only the stand-in host and tests write these.
  void setHostName(const std::string& name) { Set<&HostPlayerFields::hostName>(name); }
  void setLevel(int16_t value) { Set<&HostPlayerFields::level>(value); }
  void setDayMarker(uint16_t value) { Set<&HostPlayerFields::dayMarker>(value); }
  void setExtraByte(int8_t value) { Set<&HostPlayerFields::extraByte>(value); }

 private:
  template <auto member>
  auto Get() const -> std::remove_reference_t<decltype(HostPlayerFields{}.*member)> {
    constexpr const RecordField<HostPlayerFields>& field = FieldOf(kHostPlayerFields, member);
    HostPlayerFields fields;
    DecodeField(field, bytes_, fields);
    return fields.*member;
  }
  template <auto member, class T>
  void Set(const T& value) {
    constexpr const RecordField<HostPlayerFields>& field = FieldOf(kHostPlayerFields, member);
    HostPlayerFields fields;
    fields.*member = value;
    EncodeField(field, fields, bytes_);
  }

  Bytes bytes_;
};

// The lock on record `index` of player.dat at `playerPath` (its own bytes)
// that every read-modify-write of the record holds, so that the host's day
// marker and the bridge's gold never overwrite each other: taken just before
// the record is read, given back once it is written. Waits for at most
// kLockPatience; empty when another process held it all that time.
std::optional<RecordLock> LockHostRecord(const std::string& playerPath, int64_t index);
