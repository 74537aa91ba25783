/*
 * Checks that a known backquote code at the very start of a text becomes its terminal escape
 * sequence, and that ESC[0;32m is then added at the end. A text without such a leading code comes
 * back unchanged, with nothing added.
 */
#include "shared/colour_codes.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct ColourCase {
  // The input: just the code in the table test, which appends "Bob" itself, but the whole text in
  // the other test.
  std::string name;
  std::string expected;
};

TEST(ConvertLeadingColourCode, EveryCodeOfTheTable) {
  const ColourCase cases[] = {
      {"`1", "\x1b[0;34m"}, {"`2", "\x1b[0;32m"}, {"`3", "\x1b[0;36m"}, {"`4", "\x1b[0;31m"},
      {"`5", "\x1b[0;35m"}, {"`6", "\x1b[0;33m"}, {"`7", "\x1b[0;37m"}, {"`8", "\x1b[1;30m"},
      {"`9", "\x1b[1;34m"}, {"`0", "\x1b[1;32m"}, {"`!", "\x1b[1;36m"}, {"`@", "\x1b[1;31m"},
      {"`#", "\x1b[1;35m"}, {"`$", "\x1b[1;33m"}, {"`%", "\x1b[1;37m"}, {"`^", "\x1b[0;32m"},
      {"`&", "\x1b[0;32m"}, {"`*", "\x1b[0;32m"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ConvertLeadingColourCode(c.name + "Bob"), c.expected + "Bob\x1b[0;32m") << c.name;
  }
}

TEST(ConvertLeadingColourCode, OnlyALeadingCodeIsConverted) {
  // A code with no text after it still gets both sequences, as "`5" shows.
  const ColourCase cases[] = {
      {"`2Bob", "\x1b[0;32mBob\x1b[0;32m"},
      // The inner code stays as its two characters.
      {"`@Bob `2Smith", "\x1b[1;31mBob `2Smith\x1b[0;32m"},
      {"`xBob", "`xBob"},
      {"`", "`"},
      {"`5", "\x1b[0;35m\x1b[0;32m"},
      {"Bob`2", "Bob`2"},
      {"", ""},
      // A code whose conversion looks like another code converts once only.
      {"``1", "``1"},
  };
  for (const ColourCase& c : cases) {
    EXPECT_EQ(ConvertLeadingColourCode(c.name), c.expected) << c.name;
  }
}

}  // namespace
