/*
 * Handles a program's start: one function fills the gaps among descriptors 0 to 2, the other
 * answers an information option and leaves exiting to its caller.
 */
#include "platform/program_info.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/write_all.h"

bool AnsweredHelpOrVersion(int argc, char** argv, std::string_view name, std::string_view usage) {
  if (argc < 2) return false;
  const std::string_view option = argv[1];
  if (option == "--help") {
    WriteAll(STDOUT_FILENO, usage);
    WriteAll(STDOUT_FILENO,
             "\n  --help     show this help and exit\n"
             "  --version  show the version and exit\n");
  } else if (option == "--version") {
    WriteAll(STDOUT_FILENO, name);
    WriteAll(STDOUT_FILENO, " (Ember Wyvern Casino) " EWC_VERSION "\n");
  } else {
    // Nothing has been written at this point, so the caller can go on to interpret the argument
    // itself.
    return false;
  }
  return true;
}

void OpenClosedStandardStreams() {
  for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd) {
    // F_GETFD changes nothing, and EBADF is the failure that means the number is not open.
    if (fcntl(fd, F_GETFD) != -1 || errno != EBADF) continue;
    // The lower ones are open by now, so /dev/null takes this number.
    const int opened = open("/dev/null", fd == STDIN_FILENO ? O_RDONLY : O_WRONLY);
    if (opened >= 0 && opened != fd) {
      dup2(opened, fd);
      close(opened);
    }
  }
}
