#include "shared/host_player.h"

HostPlayerRecord::HostPlayerRecord() : bytes_(host_player_layout::kSize, 0) {}

HostPlayerRecord::HostPlayerRecord(Bytes bytes) : bytes_(std::move(bytes)) {
  bytes_.resize(host_player_layout::kSize, 0);
}

std::optional<RecordLock> LockHostRecord(const std::string& playerPath, int64_t index) {
  return RecordLock::TryLock(playerPath, index * host_player_layout::kSize,
                             host_player_layout::kSize, kLockPatience);
}
