// The byte stream the kit talks through: the caller's line in remote mode,
// the local console in local mode.
//
// The kit reads one byte at a time and only after WaitInput said one is
// there, so nothing typed after the key it needs is taken from the stream: a
// child program started later still gets it.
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

  // Blocks at most `timeoutMs` for input. True when a byte or the end of
  // input is ready; false on timeout or when a signal cut the wait short.
  virtual bool WaitInput(int timeoutMs) = 0;
  // The next byte (after WaitInput gave true), kEndOfInput when the other
  // end has gone, or kNoByte when a non-blocking stream had none after all.
  static constexpr int kEndOfInput = -1;
  static constexpr int kNoByte = -2;
  virtual int ReadByte() = 0;
  // Sends every byte (one write() where the stream takes it).
  virtual void Write(std::string_view bytes) = 0;
  // True when the carrier is gone: a serial line's DCD dropped, or the
  // stream refused a write because the other end has closed.
  virtual bool CarrierLost() = 0;
  // Drops or raises DTR; only a serial line has one.
  virtual bool HasDtr() const { return false; }
  virtual void SetDtr(bool /*on*/) {}
  // Hands the stream to a child program in its normal mode, and takes it back.
  virtual void Suspend() {}
  virtual void Resume() {}
};

// The process's own streams: raw mode while the kit holds a terminal,
// RTS/CTS and DCD on a serial device; a pipe or a socket is used as it is.
std::unique_ptr<CallerLine> OpenStreamLine(int inputFd, int outputFd);

// No line at all: no input ever arrives and output goes nowhere.
class NoLine : public CallerLine {
 public:
  bool WaitInput(int timeoutMs) override;
  int ReadByte() override { return kEndOfInput; }
  void Write(std::string_view) override {}
  bool CarrierLost() override { return false; }
};

// A line for tests: the caller's keys are scripted, each arriving at a given
// time on a ManualClock, and every write is kept. Waiting for input moves
// the clock on instead of sleeping. After the last key the line either stays
// silent (the clock runs on) or ends (carrier loss).
class ScriptedLine : public CallerLine {
 public:
  explicit ScriptedLine(ManualClock& clock);

  // Keys that arrive `afterMs` after the previous scripted keys were due.
  void Type(std::string_view keys, int64_t afterMs = 0);
  // The line ends after the scripted keys (end of input).
  void HangUpAtEnd() { endAtEnd_ = true; }

  bool WaitInput(int timeoutMs) override;
  int ReadByte() override;
  void Write(std::string_view bytes) override;
  bool CarrierLost() override { return false; }

  const std::string& output() const { return output_; }
  void ClearOutput() { output_.clear(); }
  int writeCount() const { return writeCount_; }
  // Scripted keys not yet read.
  size_t pendingKeys() const { return keys_.size(); }

 private:
  struct Key {
    int64_t dueMs;
    char byte;
  };
  ManualClock& clock_;
  std::deque<Key> keys_;
  int64_t lastDueMs_;
  bool endAtEnd_ = false;
  std::string output_;
  int writeCount_ = 0;
};
