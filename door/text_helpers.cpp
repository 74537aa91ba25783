/*
 * Stateless helpers that re-case a name and split a line, each in one pass from left to right.
 */
#include "door/text_helpers.h"

#include <cctype>

namespace {

char Upper(char c) {
  return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

// For example, "o'NEIL-smith" becomes "O'Neil-Smith".
std::string ProperName(std::string_view text) {
  std::string out;
  bool capital = true;
  for (char c : text) {
    char lower = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    out += capital ? Upper(lower) : lower;
    capital = c == '\'' || c == ' ' || c == '-' || c == '.';
  }
  return out;
}

// Text beyond the last allowed word is dropped, not joined to it: "A B C D" with count 3 gives A,
// B, C.
std::vector<std::string> SplitWords(std::string_view text, int count, char separator) {
  std::vector<std::string> words;
  if (count <= 0) return words;
  size_t start = 0;
  while (static_cast<int>(words.size()) < count) {
    size_t end = text.find(separator, start);
    if (end == std::string_view::npos) {
      words.emplace_back(text.substr(start));
      break;
    }
    words.emplace_back(text.substr(start, end - start));
    start = end + 1;
  }
  return words;
}
