// Command lines and batch-file lines as the command layer takes them apart,
// parsing only (nothing is started): words never hold a separator, the
// redirections are never words, and a batch parameter without separators
// stays exactly one word, whatever it holds.
#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "command/command.h"
#include "fuzz/support.h"
#include "platform/paths.h"

namespace {

bool IsSeparator(char c) {
  return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

bool HasIgnoringCase(std::string_view text, std::string_view part) {
  for (size_t at = 0; at + part.size() <= text.size(); ++at) {
    if (SameIgnoringCase(text.substr(at, part.size()), part)) return true;
  }
  return false;
}

bool IsRedirectionWord(std::string_view word) {
  for (const char* r : {">nul", "<nul", ">", "<", "nul"}) {
    if (SameIgnoringCase(word, r)) return true;
  }
  return false;
}

void CheckParts(std::string_view line) {
  CommandParts parts = ParseCommandLine(line);
  // "@>nul" names a program ">nul" once its "@" is dropped; no other word
  // can be a redirection.
  size_t wordBytes = 0;
  for (size_t i = 0; i < parts.words.size(); ++i) {
    const std::string& word = parts.words[i];
    FUZZ_CHECK(!word.empty());
    for (char c : word) FUZZ_CHECK(!IsSeparator(c));
    if (i > 0 || !HasIgnoringCase(line, "@" + word)) {
      FUZZ_CHECK(!SameIgnoringCase(word, ">nul") && !SameIgnoringCase(word, "<nul"));
    }
    wordBytes += word.size();
  }
  FUZZ_CHECK(wordBytes <= line.size());
  if (parts.outputToNull) FUZZ_CHECK(HasIgnoringCase(line, ">") && HasIgnoringCase(line, "nul"));
  if (parts.inputFromNull) FUZZ_CHECK(HasIgnoringCase(line, "<") && HasIgnoringCase(line, "nul"));
}

// The input's pieces between NUL bytes: a batch line, then its parameters.
std::vector<std::string> Pieces(std::string_view text) {
  std::vector<std::string> pieces(1);
  for (char c : text) {
    if (c == '\0') {
      pieces.emplace_back();
    } else {
      pieces.back() += c;
    }
  }
  return pieces;
}

void CheckBatchLine(const std::string& line, const std::vector<std::string>& params) {
  std::optional<std::string> command = BatchCommand(line, params);
  if (!command) return;
  size_t longest = 0;
  for (const std::string& p : params) longest = std::max(longest, p.size());
  size_t percents = static_cast<size_t>(std::count(line.begin(), line.end(), '%'));
  FUZZ_CHECK(command->size() <= line.size() + percents * longest);
  if (percents == 0) FUZZ_CHECK(*command == line);
  CheckParts(*command);
}

// "tarnlip %1" with a parameter free of separators passes that parameter
// as one word, unchanged.
void CheckParametersStayWords(std::vector<std::string> params) {
  params.resize(3);
  std::vector<std::string> expected = {"tarnlip"};
  for (size_t i = 1; i < 3; ++i) {
    std::string& p = params[i];
    std::erase_if(p, IsSeparator);
    if (IsRedirectionWord(p)) p.clear();
    if (!p.empty()) expected.push_back(p);
  }
  std::optional<std::string> command = BatchCommand("tarnlip %1 %2", params);
  FUZZ_CHECK(command.has_value());
  FUZZ_CHECK(ParseCommandLine(*command).words == expected);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view text = InputText(data, size);
  CheckParts(text);

  std::vector<std::string> pieces = Pieces(text);
  std::vector<std::string> params = {"ewcasino.bat"};
  params.insert(params.end(), pieces.begin() + 1, pieces.end());
  if (params.size() > 10) params.resize(10);
  CheckBatchLine(pieces[0], params);
  CheckParametersStayWords(params);
  return 0;
}
