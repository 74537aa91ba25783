#include "kit/caller_line.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

#include "kit/session_signals.h"
#include "platform/clock.h"

namespace {

// The process's standard streams as the line (remote mode) or the console
// (local mode).
class StreamLine : public CallerLine {
 public:
  StreamLine(int inputFd, int outputFd) : in_(inputFd), out_(outputFd) {
    int bits = 0;
    serial_ = isatty(in_) && ioctl(in_, TIOCMGET, &bits) == 0;
    terminal_ = isatty(in_) && tcgetattr(in_, &saved_) == 0;
    Resume();
  }

  ~StreamLine() override { Suspend(); }

  bool WaitInput(int timeoutMs) override {
    struct pollfd p[2] = {{in_, POLLIN, 0}, {HangupWakeFd(), POLLIN, 0}};
    int n = poll(p, p[1].fd >= 0 ? 2 : 1, std::max(timeoutMs, 0));
    return n > 0 && p[0].revents != 0;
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

  void Write(std::string_view bytes) override {
    size_t done = 0;
    while (!failed_ && done < bytes.size()) {
      ssize_t n = write(out_, bytes.data() + done, bytes.size() - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
      } else if (n < 0 && errno == EINTR && !HangupSignalled()) {
        continue;
      } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK) && !HangupSignalled()) {
        // A stream handed over non-blocking: wait until it takes more.
        struct pollfd p[2] = {{out_, POLLOUT, 0}, {HangupWakeFd(), POLLIN, 0}};
        poll(p, p[1].fd >= 0 ? 2 : 1, 1000);
      } else {
        failed_ = true;  // nobody takes the bytes any more
      }
    }
  }

  bool CarrierLost() override {
    if (failed_) return true;
    if (!serial_) return false;
    int bits = 0;
    if (ioctl(in_, TIOCMGET, &bits) != 0) return true;
    return (bits & TIOCM_CD) == 0;
  }

  bool HasDtr() const override { return serial_; }

  void SetDtr(bool on) override {
    int bit = TIOCM_DTR;
    ioctl(in_, on ? TIOCMBIS : TIOCMBIC, &bit);
  }

  void Suspend() override {
    if (!terminal_ || !raw_) return;
    tcsetattr(in_, TCSADRAIN, &saved_);
    ForgetTerminalModes(in_);
    raw_ = false;
  }

  void Resume() override {
    if (!terminal_ || raw_) return;
    struct termios raw = saved_;
    raw.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
    raw.c_oflag &= ~OPOST;
    raw.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
    raw.c_cflag &= ~(CSIZE | PARENB);
    raw.c_cflag |= CS8;
    if (serial_) raw.c_cflag |= CRTSCTS;
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    RememberTerminalModes(in_, saved_);
    tcsetattr(in_, TCSADRAIN, &raw);
    raw_ = true;
  }

 private:
  int in_;
  int out_;
  bool serial_ = false;
  bool terminal_ = false;
  bool raw_ = false;
  bool failed_ = false;
  struct termios saved_ {};
};

}  // namespace

std::unique_ptr<CallerLine> OpenStreamLine(int inputFd, int outputFd) {
  return std::make_unique<StreamLine>(inputFd, outputFd);
}

bool NoLine::WaitInput(int timeoutMs) {
  struct pollfd p {
    HangupWakeFd(), POLLIN, 0
  };
  poll(&p, p.fd >= 0 ? 1 : 0, std::max(timeoutMs, 0));
  return false;
}

ScriptedLine::ScriptedLine(ManualClock& clock) : clock_(clock), lastDueMs_(clock.MonotonicMs()) {}

void ScriptedLine::Type(std::string_view keys, int64_t afterMs) {
  lastDueMs_ = std::max(lastDueMs_, clock_.MonotonicMs()) + afterMs;
  for (char c : keys) keys_.push_back({lastDueMs_, c});
}

bool ScriptedLine::WaitInput(int timeoutMs) {
  int64_t now = clock_.MonotonicMs();
  if (keys_.empty()) {
    if (endAtEnd_) return true;
    clock_.Advance(std::max(timeoutMs, 0));
    return false;
  }
  int64_t due = keys_.front().dueMs;
  if (due <= now) return true;
  int64_t wait = std::min<int64_t>(std::max(timeoutMs, 0), due - now);
  clock_.Advance(wait);
  return due <= now + wait;
}

int ScriptedLine::ReadByte() {
  if (keys_.empty()) return kEndOfInput;
  char c = keys_.front().byte;
  keys_.pop_front();
  return static_cast<unsigned char>(c);
}

void ScriptedLine::Write(std::string_view bytes) {
  output_.append(bytes);
  ++writeCount_;
}
