#include "terminal/charset_probe.h"

#include <cstdlib>
#include <string>

namespace {

// The column of a cursor position report's parameters "row;column".
int ReportedColumn(std::string_view params) {
  size_t semicolon = params.find(';');
  if (semicolon == std::string_view::npos) return 0;
  int column = 0;
  for (char c : params.substr(semicolon + 1)) {
    if (c < '0' || c > '9' || column > 1000) return 0;
    column = column * 10 + (c - '0');
  }
  return column;
}

}  // namespace

bool CharsetAnswer::Feed(unsigned char byte) {
  if (answered_) {
    typed_ += static_cast<char>(byte);
    return true;
  }
  char c = static_cast<char>(byte);
  tokens_.Feed(std::string_view(&c, 1), [&](const Token& token) {
    if (!answered_ && token.kind == TokenKind::kCsi && token.byte == 'R') {
      answered_ = true;
      charset_ = ReportedColumn(token.params) == 2 ? Charset::kUtf8 : Charset::kCp437;
    } else {
      typed_.append(token.raw);
    }
  });
  return answered_;
}

void CharsetAnswer::Finish() {
  tokens_.Finish([&](const Token& token) { typed_.append(token.raw); });
}

ProbeResult ProbeCharset(const Clock& clock, const ProbeLine& line) {
  line.send(kCharsetProbe);
  CharsetAnswer answer;
  int64_t deadline = clock.MonotonicMs() + kCharsetProbeWaitMs;
  while (!answer.answered()) {
    int byte = line.nextByte(deadline);
    if (byte < 0) break;
    answer.Feed(static_cast<unsigned char>(byte));
  }
  answer.Finish();
  line.send(kCharsetProbeWipe);
  return ProbeResult{answer.charset(), answer.typed()};
}

std::string_view CharsetName(Charset charset) {
  return charset == Charset::kUtf8 ? "UTF-8" : "CP437";
}

void PutCharsetInEnvironment(Charset charset) {
  setenv("EWCASINO_CHARSET", std::string(CharsetName(charset)).c_str(), 1);
}
