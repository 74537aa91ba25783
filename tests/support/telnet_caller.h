// A scripted caller on a real telnet client connection: negotiations are
// answered by libtelnet (every option refused), what the server sends is
// kept as the caller's screen, and typed keys go out as telnet text.
#pragma once

#include <string>

struct telnet_t;

class TelnetCaller {
 public:
  // Connects to 127.0.0.1:`port`, trying for up to `timeoutMs` while the
  // server starts. False when no connection came.
  bool Connect(int port, int timeoutMs = 10000);
  ~TelnetCaller();

  // Waits until `text` has arrived after what the last wait found.
  bool WaitFor(const std::string& text, int timeoutMs = 15000);
  // Types the keys; CR goes out as telnet's CR NUL.
  void Type(const std::string& keys);
  void HangUp();

  const std::string& screen() const { return screen_; }
  // Receives and sends for the telnet object (its event handler's work).
  void Received(const char* bytes, size_t size) { screen_.append(bytes, size); }
  void Send(const char* bytes, size_t size);

 private:
  int socket_ = -1;
  telnet_t* telnet_ = nullptr;
  std::string screen_;
  size_t searchFrom_ = 0;
  bool closed_ = false;
};

// A free port on the loopback address, for a server the test starts.
int FreeLoopbackPort();
