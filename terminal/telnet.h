// The telnet protocol on a caller's line that is a raw telnet connection
// (a BBS handed over its socket): libtelnet parses what comes in and
// escapes what goes out.
//
// In: commands, option negotiations and subnegotiations are taken out and
// answered; IAC IAC is the data byte 255. CR NUL and CR LF stay as they came
// (the key decoder makes either one Enter). Out: every 255 is doubled.
//
// What the door asks for itself: WILL ECHO (the door echoes, the client
// must not), WILL SGA (a key at a time, no go-ahead), WILL and DO BINARY
// (code page 437's 8-bit bytes pass unchanged both ways). Every other option
// the client offers or asks for is refused.
#pragma once

#include <string>
#include <string_view>

struct telnet_t;
union telnet_event_t;

class TelnetCodec {
 public:
  // Whatever the codec has for the line (escaped data, answers to the
  // client's negotiations) is appended to `lineOutput`, in order.
  explicit TelnetCodec(std::string& lineOutput);
  ~TelnetCodec();
  TelnetCodec(const TelnetCodec&) = delete;
  TelnetCodec& operator=(const TelnetCodec&) = delete;

  // The door's own requests, sent once at the start.
  void Negotiate();
  // One byte from the line; true, with `data` set, when it is a data byte.
  bool Receive(unsigned char byte, unsigned char& data);
  // Data for the caller, escaped.
  void Send(std::string_view bytes);

 private:
  static void OnEvent(telnet_t* telnet, telnet_event_t* event, void* self);
  std::string& out_;
  telnet_t* telnet_ = nullptr;
  bool gotData_ = false;
  unsigned char data_ = 0;
};
