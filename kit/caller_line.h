// The byte stream the kit talks through: the caller's line in remote mode,
// the local console in local mode.
//
// Nothing here blocks. The kit waits in Wait (one poll() over the line, its
// output and the hang-up signals) and then reads one byte, or writes what
// the line takes. It reads one byte at a time and only after Wait said one
// is there, so nothing typed after the key it needs is taken from the
// stream: a child program started later still gets it.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <string_view>

class ManualClock;

class CallerLine {
 public:
  virtual ~CallerLine() = default;

  struct Ready {
    bool input = false;   // a byte or the end of input can be read
    bool output = false;  // the line takes more output
  };
  // Blocks at most `timeoutMs` (never when it is 0) until what is asked for
  // is ready. A hang-up signal (`watchSignals`) also ends the wait at once.
  virtual Ready Wait(int64_t timeoutMs, bool wantInput, bool wantOutput, bool watchSignals) = 0;
  // The next byte (after Wait said input), kEndOfInput when the other end
  // has gone, or kNoByte when there was none after all.
  static constexpr int kEndOfInput = -1;
  static constexpr int kNoByte = -2;
  virtual int ReadByte() = 0;
  // Writes what the line takes now, without waiting: the number of bytes
  // taken, or kLineGone when nobody takes them any more.
  static constexpr long kLineGone = -1;
  virtual long WriteSome(std::string_view bytes) = 0;
  // True when the carrier is gone: a serial line's DCD dropped, or the
  // stream refused a write because the other end has closed.
  virtual bool CarrierLost() = 0;
  // True for a line whose carrier must be looked at now and then (DCD).
  virtual bool PollsCarrier() const { return false; }
  // Drops or raises DTR; only a serial line has one.
  virtual bool HasDtr() const { return false; }
  virtual void SetDtr(bool /*on*/) {}
  // Hands the stream to a child program in its normal mode, and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// The process's own streams: raw mode while the kit holds a terminal (and
// `restoreText` written should a signal end the program), RTS/CTS and DCD
// on a serial device; a pipe or a socket is used as it is. Writes never
// block, whether or not the stream was handed over non-blocking.
std::unique_ptr<CallerLine> OpenStreamLine(int inputFd, int outputFd,
                                           std::string_view restoreText = "");

// No line at all: no input ever arrives and output goes nowhere.
class NoLine : public CallerLine {
 public:
  Ready Wait(int64_t timeoutMs, bool wantInput, bool wantOutput, bool watchSignals) override;
  int ReadByte() override { return kEndOfInput; }
  long WriteSome(std::string_view bytes) override { return static_cast<long>(bytes.size()); }
  bool CarrierLost() override { return false; }
};

// A line for tests: the caller's keys are scripted, each arriving at a given
// time on a ManualClock, and every write is kept. Waiting moves the clock on
// instead of sleeping. After the last key the line either stays silent (the
// clock runs on) or ends (carrier loss).
class ScriptedLine : public CallerLine {
 public:
  explicit ScriptedLine(ManualClock& clock);

  // Keys that arrive `afterMs` after the previous scripted keys were due.
  void Type(std::string_view keys, int64_t afterMs = 0);
  // The line ends after the scripted keys (end of input).
  void HangUpAtEnd() { endAtEnd_ = true; }
  // Each write takes at most `bytes` (0: the caller has stopped reading and
  // nothing is taken any more).
  void TakeAtMost(size_t bytes) { takeAtMost_ = bytes; }

  Ready Wait(int64_t timeoutMs, bool wantInput, bool wantOutput, bool watchSignals) override;
  int ReadByte() override;
  long WriteSome(std::string_view bytes) override;
  bool CarrierLost() override { return false; }

  const std::string& output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int writeCount() const { return writeCount_; }
  // Scripted keys not yet read.
  size_t pendingKeys() const { return keys_.size(); }
  // Waits that slept (the clock moved on without a key): the wake-ups of an idle door.
  int sleeps() const { return sleeps_; }

 private:
  struct Key {
    int64_t dueMs;
    char byte;
  };
  ManualClock& clock_;
  std::deque<Key> keys_;
  int64_t lastDueMs_;
  bool endAtEnd_ = false;
  size_t takeAtMost_ = SIZE_MAX;
  std::string output_;
  int writeCount_ = 0;
  int sleeps_ = 0;
};
