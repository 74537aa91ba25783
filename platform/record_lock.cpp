#include "platform/record_lock.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_error.h"
#include "platform/file_modes.h"
#include "platform/paths.h"

namespace {

using std::chrono::milliseconds;
using std::chrono::steady_clock;

// After the patience has run out the timer goes on ringing this often, so a
// ring that came just before the wait began cannot leave it waiting for good.
constexpr milliseconds kRingAgain{10};

void Ignore(int) {}

timespec TimeSpec(milliseconds ms) {
  return timespec{static_cast<time_t>(ms.count() / 1000),
                  static_cast<long>(ms.count() % 1000) * 1000000};
}

// A timer that interrupts this thread's blocking lock wait with SIGALRM once
// the patience has run out, for as long as it lives. SIGALRM's handling and
// blocking are put back as they were.
class WaitTimer {
 public:
  explicit WaitTimer(milliseconds patience) {
    struct sigaction ring {};
    ring.sa_handler = Ignore;
    sigemptyset(&ring.sa_mask);
    ring.sa_flags = 0;  // no SA_RESTART: the wait returns EINTR
    sigaction(SIGALRM, &ring, &previousAction_);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm, &previousMask_);
    sigevent event{};
    event.sigev_notify = SIGEV_THREAD_ID;
    event.sigev_signo = SIGALRM;
    event._sigev_un._tid = gettid();
    armed_ = timer_create(CLOCK_MONOTONIC, &event, &timer_) == 0;
    if (armed_) {
      const itimerspec when{TimeSpec(kRingAgain), TimeSpec(patience)};
      timer_settime(timer_, 0, &when, nullptr);
    }
  }
  ~WaitTimer() {
    // A ring still pending is taken by Ignore as the mask is put back.
    if (armed_) timer_delete(timer_);
    pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    sigaction(SIGALRM, &previousAction_, nullptr);
  }
  WaitTimer(const WaitTimer&) = delete;
  WaitTimer& operator=(const WaitTimer&) = delete;
  bool armed() const { return armed_; }

 private:
  timer_t timer_{};
  bool armed_ = false;
  struct sigaction previousAction_ {};
  sigset_t previousMask_{};
};

}  // namespace

bool LockRegion(int fd, const std::string& path, int64_t offset, int64_t length, short type,
                milliseconds patience) {
  struct flock region {};
  region.l_type = type;
  region.l_whence = SEEK_SET;
  region.l_start = static_cast<off_t>(offset);
  region.l_len = static_cast<off_t>(length);
  region.l_pid = 0;  // required by the F_OFD_ commands
  // Tried once first: a free lock costs no timer.
  while (fcntl(fd, F_OFD_SETLK, &region) != 0) {
    if (errno == EINTR) continue;
    if (errno != EAGAIN && errno != EACCES) throw FileError("lock", path, errno);
    if (type == F_UNLCK || patience <= milliseconds::zero()) return false;
    const steady_clock::time_point deadline = steady_clock::now() + patience;
    WaitTimer timer(patience);
    if (!timer.armed()) throw FileError("lock", path, errno);
    while (fcntl(fd, F_OFD_SETLKW, &region) != 0) {
      if (errno != EINTR) throw FileError("lock", path, errno);
      if (steady_clock::now() >= deadline) return false;
    }
    return true;
  }
  return true;
}

std::optional<RecordLock> RecordLock::TryLock(const std::string& path, int64_t offset,
                                              int64_t length, milliseconds patience) {
  // No O_CLOEXEC: the programs started while the lock is held share it.
  int fd = open(ResolvePath(path).c_str(), O_RDWR | O_CREAT | O_NOFOLLOW, kDataFileMode);
  if (fd < 0 && errno == ELOOP)
    throw FileError("open", path, 0, "a symbolic link is in its place; not followed");
  if (fd < 0) throw FileError("open", path, errno);
  try {
    if (LockRegion(fd, path, offset, length, F_WRLCK, patience)) return RecordLock(fd);
  } catch (const FileError&) {
    close(fd);
    throw;
  }
  close(fd);
  return std::nullopt;
}

RecordLock::RecordLock(RecordLock&& other) noexcept : fd_(other.fd_) {
  // TryLock moves a temporary into its result; without the -1 that temporary's destructor would
  // close the descriptor just handed over.
  other.fd_ = -1;
}

RecordLock& RecordLock::operator=(RecordLock&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

RecordLock::~RecordLock() {
  if (fd_ >= 0) close(fd_);
}
