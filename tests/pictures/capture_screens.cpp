// Plays a scripted caller against a program on its standard streams and
// writes screens cut out of the bytes the caller received, for pictures.
//
//   capture_screens OUTDIR [--step TEXT KEYS]... [--screen NAME TEXT]... -- PROGRAM ARGS...
//
// Each step waits until TEXT has arrived (after the previous step's) and then
// types KEYS, as a caller answering the screen would. Each screen runs from
// the last clear before its TEXT through TEXT and the blanks after it (a
// prompt's own padding), the texts found in order; it is written to
// OUTDIR/NAME.ans. In TEXT and KEYS, \e stands for Escape and \r for Enter.
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/run_program.h"

namespace {

std::string Unescaped(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && (text[i + 1] == 'e' || text[i + 1] == 'r')) {
      out += text[++i] == 'e' ? '\x1b' : '\r';
    } else {
      out += text[i];
    }
  }
  return out;
}

struct Screen {
  std::string name;
  std::string text;
};

int Usage() {
  std::fprintf(stderr,
               "usage: capture_screens OUTDIR [--step TEXT KEYS]... [--screen NAME TEXT]..."
               " -- PROGRAM ARGS...\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) return Usage();
  const std::string outDir = argv[1];
  std::vector<CallerStep> steps;
  std::vector<Screen> screens;
  int i = 2;
  for (; i < argc && std::string(argv[i]) != "--"; i += 3) {
    if (i + 2 >= argc) return Usage();
    const std::string option = argv[i];
    if (option == "--step") {
      steps.push_back({Unescaped(argv[i + 1]), Unescaped(argv[i + 2])});
    } else if (option == "--screen") {
      screens.push_back({argv[i + 1], Unescaped(argv[i + 2])});
    } else {
      return Usage();
    }
  }
  if (i + 1 >= argc) return Usage();
  const std::string program = argv[i + 1];
  const std::vector<std::string> args(argv + i + 2, argv + argc);

  ProgramResult r = RunWithCaller(program, args, "", steps, 30000);
  if (r.timedOut) {
    std::fprintf(stderr, "capture_screens: %s did not finish; it showed:\n%s\n", program.c_str(),
                 r.out.c_str());
    return 1;
  }
  const std::string clear = "\x1b[2J";
  size_t from = 0;
  for (const Screen& screen : screens) {
    const size_t at = r.out.find(screen.text, from);
    const size_t start = at == std::string::npos ? at : r.out.rfind(clear, at);
    if (start == std::string::npos) {
      std::fprintf(stderr, "capture_screens: no screen for %s\n", screen.name.c_str());
      return 1;
    }
    size_t end = at + screen.text.size();
    while (end < r.out.size() && r.out[end] == ' ') ++end;
    std::ofstream out(outDir + "/" + screen.name + ".ans", std::ios::binary);
    out << r.out.substr(start, end - start);
    if (!out.flush()) {
      std::fprintf(stderr, "capture_screens: cannot write %s/%s.ans\n", outDir.c_str(),
                   screen.name.c_str());
      return 1;
    }
    from = end;
  }
  return 0;
}
