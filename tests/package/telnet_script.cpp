// A scripted telnet caller for a server the test does not start itself
// (the installed front door behind a super-server):
//
//   telnet_script PORT STEP...
//   telnet_script --free-port
//
// with the steps `wait TEXT` (TEXT arrives within 15 s), `type KEYS` (CR
// goes out as CR NUL) and `closed` (the server ends the call within 15 s).
// It ends with status 0 when every step held and 1 at the first that did
// not; the bytes the caller received go to standard output either way.
// --free-port prints a free port of the loopback address for the server.
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "tests/support/telnet_caller.h"

namespace {

constexpr int kStepMs = 15000;

// Waits for the server to close the line; TelnetCaller::WaitFor returns
// early only then.
bool ClosedByServer(TelnetCaller& caller) {
  const auto start = std::chrono::steady_clock::now();
  caller.WaitFor(std::string("\0\0never sent\0", 13), kStepMs);
  return std::chrono::steady_clock::now() - start < std::chrono::milliseconds(kStepMs);
}

int Fail(const TelnetCaller& caller, const std::string& step) {
  std::fwrite(caller.screen().data(), 1, caller.screen().size(), stdout);
  std::fprintf(stderr, "telnet_script: %s did not hold\n", step.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fputs("Usage: telnet_script PORT [wait TEXT | type KEYS | closed]...\n", stderr);
    return 2;
  }
  if (std::string(argv[1]) == "--free-port") {
    std::printf("%d\n", FreeLoopbackPort());
    return 0;
  }
  TelnetCaller caller;
  if (!caller.Connect(std::stoi(argv[1]))) return Fail(caller, "connect");
  for (int i = 2; i < argc; ++i) {
    const std::string step = argv[i];
    if (step == "closed") {
      if (!ClosedByServer(caller)) return Fail(caller, "closed");
    } else if ((step == "wait" || step == "type") && i + 1 < argc) {
      const std::string text = argv[++i];
      if (step == "type") {
        caller.Type(text);
      } else if (!caller.WaitFor(text, kStepMs)) {
        return Fail(caller, "wait \"" + text + "\"");
      }
    } else {
      std::fprintf(stderr, "telnet_script: unknown step %s\n", step.c_str());
      return 2;
    }
  }
  std::fwrite(caller.screen().data(), 1, caller.screen().size(), stdout);
  return 0;
}
