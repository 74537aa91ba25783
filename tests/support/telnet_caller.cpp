#include "tests/support/telnet_caller.h"

#include <arpa/inet.h>
#include <libtelnet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>

namespace {

using SteadyClock = std::chrono::steady_clock;

const telnet_telopt_t kNoOptions[] = {{-1, 0, 0}};

void OnEvent(telnet_t*, telnet_event_t* event, void* user) {
  auto* caller = static_cast<TelnetCaller*>(user);
  if (event->type == TELNET_EV_DATA) caller->Received(event->data.buffer, event->data.size);
  if (event->type == TELNET_EV_SEND) caller->Send(event->data.buffer, event->data.size);
}

sockaddr_in Loopback(int port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  return address;
}

}  // namespace

int FreeLoopbackPort() {
  int s = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address = Loopback(0);
  bind(s, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(s, reinterpret_cast<sockaddr*>(&address), &size);
  close(s);
  return ntohs(address.sin_port);
}

bool TelnetCaller::Connect(int port, int timeoutMs) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  while (SteadyClock::now() < until) {
    socket_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address = Loopback(port);
    if (connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) {
      telnet_ = telnet_init(kNoOptions, OnEvent, 0, this);
      return true;
    }
    close(socket_);
    socket_ = -1;
    poll(nullptr, 0, 20);
  }
  return false;
}

TelnetCaller::~TelnetCaller() {
  HangUp();
  if (telnet_ != nullptr) telnet_free(telnet_);
}

void TelnetCaller::Send(const char* bytes, size_t size) {
  while (socket_ >= 0 && size > 0) {
    ssize_t n = send(socket_, bytes, size, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes += n;
    size -= static_cast<size_t>(n);
  }
}

bool TelnetCaller::WaitFor(const std::string& text, int timeoutMs) {
  const auto until = SteadyClock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    size_t at = screen_.find(text, searchFrom_);
    if (at != std::string::npos) {
      searchFrom_ = at + text.size();
      return true;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - SteadyClock::now());
    if (left.count() <= 0 || closed_ || socket_ < 0) return false;
    pollfd p{socket_, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(std::min<long long>(left.count(), 100))) <= 0) continue;
    char buffer[65536];
    ssize_t n = recv(socket_, buffer, sizeof buffer, 0);
    if (n > 0) {
      telnet_recv(telnet_, buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      closed_ = true;
    }
  }
}

void TelnetCaller::Type(const std::string& keys) {
  telnet_printf(telnet_, "%s", keys.c_str());
}

void TelnetCaller::HangUp() {
  if (socket_ >= 0) close(socket_);
  socket_ = -1;
}
