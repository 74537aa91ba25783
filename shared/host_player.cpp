#include "shared/host_player.h"

HostPlayerRecord::HostPlayerRecord() : bytes_(host_player_layout::kSize, 0) {}

HostPlayerRecord::HostPlayerRecord(Bytes bytes) : bytes_(std::move(bytes)) {
  bytes_.resize(host_player_layout::kSize, 0);
}

std::optional<RecordLock> LockHostRecord(const std::string& playerPath, int64_t index) {
  const auto size = static_cast<int64_t>(host_player_layout::kSize);
  return RecordLock::TryLock(playerPath, index * size, size, kLockPatience);
}
