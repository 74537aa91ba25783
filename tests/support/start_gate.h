// The start gate of the command layer, seen from a test: a fresh folder under
// /tmp with the two FIFOs the gated child uses ("started", where it writes its
// parent's process id and its own, and "go", which lets it on), and the test's
// end of "started", open for reading without waiting. The folder goes at the
// end. One gate serves one child: once its writer has closed "started" the
// read end only reports the hang-up.
#pragma once

#include <sys/types.h>

#include <string>

class StartGate {
 public:
  StartGate();
  ~StartGate();
  StartGate(const StartGate&) = delete;
  StartGate& operator=(const StartGate&) = delete;

  const std::string& folder() const { return folder_; }
  // The test's end of "started", non-blocking; -1 once closed.
  int& started() { return started_; }
  // Lets the held child go on.
  void Open();

 private:
  std::string folder_;
  int started_ = -1;
};
