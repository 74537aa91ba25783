#include "kit/caller_line.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <string>

#include "kit/session_signals.h"
#include "platform/clock.h"
#include "terminal/raw_mode.h"

namespace {

int PollTimeout(int64_t timeoutMs) {
  return static_cast<int>(std::clamp<int64_t>(timeoutMs, 0, INT_MAX));
}

// Writes that never block, without changing the stream for the other
// programs that share it (the launcher and the host hold the same open
// stream): a socket is sent to with MSG_DONTWAIT; a pipe or a terminal gets
// an open stream of its own, non-blocking; a regular file is written as it is.
class Writer {
 public:
  explicit Writer(int fd) : fd_(fd) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return;
    int flags = fcntl(fd, F_GETFL);
    if (flags >= 0 && (flags & O_NONBLOCK)) return;  // handed over non-blocking already
    if (S_ISSOCK(st.st_mode)) {
      socket_ = true;
    } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
      std::string self = "/proc/self/fd/" + std::to_string(fd);
      own_ = open(self.c_str(), O_WRONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
      if (own_ >= 0)
        fd_ = own_;
      else
        toggle_ = true;
    }
  }
  ~Writer() {
    if (own_ >= 0) close(own_);
  }
  int fd() const { return fd_; }

  // Bytes taken, 0 when the stream takes none now, -1 on a failure.
  ssize_t Write(std::string_view bytes) {
    if (socket_) return send(fd_, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (!toggle_) return write(fd_, bytes.data(), bytes.size());
    // Last resort: non-blocking for this one write only.
    int flags = fcntl(fd_, F_GETFL);
    fcntl(fd_, F_SETFL, flags | O_NONBLOCK);
    ssize_t n = write(fd_, bytes.data(), bytes.size());
    int saved = errno;
    fcntl(fd_, F_SETFL, flags);
    errno = saved;
    return n;
  }

 private:
  int fd_;
  int own_ = -1;
  bool socket_ = false;
  bool toggle_ = false;
};

// The process's standard streams as the line (remote mode) or the console
// (local mode).
class StreamLine : public CallerLine {
 public:
  StreamLine(int inputFd, int outputFd, std::string_view restoreText)
      : in_(inputFd),
        writer_(outputFd),
        serial_(IsSerial(inputFd)),
        // A caller's Ctrl-C is a byte like any other; the kit notes SIGINT itself.
        raw_(inputFd, RawModePolicy{false, false, serial_}, restoreText, outputFd) {}

  Ready Wait(int64_t timeoutMs, bool wantInput, bool wantOutput, bool watchSignals) override {
    struct pollfd p[3];
    nfds_t n = 0;
    int inSlot = -1, outSlot = -1;
    if (wantInput) p[inSlot = n++] = {in_, POLLIN, 0};
    if (wantOutput && !failed_) p[outSlot = n++] = {writer_.fd(), POLLOUT, 0};
    if (watchSignals && HangupWakeFd() >= 0) p[n++] = {HangupWakeFd(), POLLIN, 0};
    Ready ready;
    if (wantOutput && failed_) ready.output = true;  // the write tells it is gone
    if (poll(p, n, ready.output ? 0 : PollTimeout(timeoutMs)) > 0) {
      ready.input = inSlot >= 0 && p[inSlot].revents != 0;
      ready.output = ready.output || (outSlot >= 0 && p[outSlot].revents != 0);
    }
    return ready;
  }

  int ReadByte() override {
    unsigned char c;
    for (;;) {
      ssize_t n = read(in_, &c, 1);
      if (n == 1) return c;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return kNoByte;
      return kEndOfInput;  // end of input or a line error: the caller has gone
    }
  }

  long WriteSome(std::string_view bytes) override {
    while (!failed_) {
      ssize_t n = writer_.Write(bytes);
      if (n >= 0) return static_cast<long>(n);
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) return 0;
      failed_ = true;  // nobody takes the bytes any more
    }
    return kLineGone;
  }

  bool CarrierLost() override {
    if (failed_) return true;
    if (!serial_) return false;
    int bits = 0;
    if (ioctl(in_, TIOCMGET, &bits) != 0) return true;
    return (bits & TIOCM_CD) == 0;
  }

  bool PollsCarrier() const override { return serial_; }
  bool HasDtr() const override { return serial_; }

  void SetDtr(bool on) override {
    int bit = TIOCM_DTR;
    ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  void Suspend() override { raw_.Suspend(); }
  void Resume() override { raw_.Resume(); }

 private:
  static bool IsSerial(int fd) {
    int bits = 0;
    return isatty(fd) && ioctl(fd, TIOCMGET, &bits) == 0;
  }

  int in_;
  Writer writer_;
  bool serial_;
  RawMode raw_;
  bool failed_ = false;
};

}  // namespace

std::unique_ptr<CallerLine> OpenStreamLine(int inputFd, int outputFd,
                                           std::string_view restoreText) {
  return std::make_unique<StreamLine>(inputFd, outputFd, restoreText);
}

CallerLine::Ready NoLine::Wait(int64_t timeoutMs, bool, bool wantOutput, bool watchSignals) {
  Ready ready;
  ready.output = wantOutput;
  if (ready.output || timeoutMs <= 0) return ready;
  struct pollfd p {
    HangupWakeFd(), POLLIN, 0
  };
  poll(&p, watchSignals && p.fd >= 0 ? 1 : 0, PollTimeout(timeoutMs));
  return ready;
}

ScriptedLine::ScriptedLine(ManualClock& clock) : clock_(clock), lastDueMs_(clock.MonotonicMs()) {}

void ScriptedLine::Type(std::string_view keys, int64_t afterMs) {
  lastDueMs_ = std::max(lastDueMs_, clock_.MonotonicMs()) + afterMs;
  for (char c : keys) keys_.push_back({lastDueMs_, c});
}

CallerLine::Ready ScriptedLine::Wait(int64_t timeoutMs, bool wantInput, bool wantOutput, bool) {
  Ready ready;
  auto inputDue = [&] {
    if (keys_.empty()) return endAtEnd_;
    return keys_.front().dueMs <= clock_.MonotonicMs();
  };
  ready.output = wantOutput && takeAtMost_ > 0;
  ready.input = wantInput && inputDue();
  if (ready.input || ready.output || timeoutMs <= 0) return ready;
  int64_t wait = timeoutMs;
  if (wantInput && !keys_.empty())
    wait = std::min(wait, keys_.front().dueMs - clock_.MonotonicMs());
  clock_.Advance(wait);
  ++sleeps_;
  ready.input = wantInput && inputDue();
  return ready;
}

int ScriptedLine::ReadByte() {
  if (keys_.empty()) return kEndOfInput;
  char c = keys_.front().byte;
  keys_.pop_front();
  return static_cast<unsigned char>(c);
}

long ScriptedLine::WriteSome(std::string_view bytes) {
  size_t n = std::min(bytes.size(), takeAtMost_);
  if (n == 0) return 0;
  output_.append(bytes.substr(0, n));
  ++writeCount_;
  return static_cast<long>(n);
}
