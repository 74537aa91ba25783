#include "terminal/telnet.h"

#include <libtelnet.h>

#include <new>

namespace {

// The options this side takes part in: the door will echo, suppress
// go-ahead and send binary, and asks the client to send binary too.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

}  // namespace

TelnetCodec::TelnetCodec(std::string& lineOutput) : out_(lineOutput) {
  telnet_ = telnet_init(kOptions, &TelnetCodec::OnEvent, 0, this);
  if (telnet_ == nullptr) throw std::bad_alloc();
}

TelnetCodec::~TelnetCodec() {
  telnet_free(telnet_);
}

void TelnetCodec::OnEvent(telnet_t*, telnet_event_t* event, void* self) {
  TelnetCodec& codec = *static_cast<TelnetCodec*>(self);
  switch (event->type) {
    case TELNET_EV_DATA:
      // Fed one byte at a time, a data event carries at most one byte.
      if (event->data.size > 0) {
        codec.gotData_ = true;
        codec.data_ = static_cast<unsigned char>(event->data.buffer[0]);
      }
      break;
    case TELNET_EV_SEND:
      codec.out_.append(event->data.buffer, event->data.size);
      break;
    default:
      break;  // commands, negotiations, subnegotiations: nothing for a prompt
  }
}

void TelnetCodec::Negotiate() {
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_ECHO);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_SGA);
  telnet_negotiate(telnet_, TELNET_WILL, TELNET_TELOPT_BINARY);
  telnet_negotiate(telnet_, TELNET_DO, TELNET_TELOPT_BINARY);
}

bool TelnetCodec::Receive(unsigned char byte, unsigned char& data) {
  gotData_ = false;
  char c = static_cast<char>(byte);
  telnet_recv(telnet_, &c, 1);
  data = data_;
  return gotData_;
}

void TelnetCodec::Send(std::string_view bytes) {
  telnet_send(telnet_, bytes.data(), bytes.size());
}
