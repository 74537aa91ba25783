// quillby odds run for real on options files in a temporary directory, with
// no terminal and no config.dat; and the classes of deals it works through.
#include "sysop/odds.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "shared/poker_hand.h"
#include "tests/support/run_program.h"

namespace {

// Writes 36-byte option records into temporary directories, runs the real quillby with the word
// "odds" on them, and compares exit status, standard output and standard error with fixed text. A
// PayTable becomes bytes in OptionsFile, Odds starts the program, and LastLine picks the return
// out of its report. The last two tests start no program: they call the odds code directly and
// check that the deals and draws it counts add up. Each test makes its own directory or data, so
// they can run in any order.
struct PayTable {
  int16_t minWinningPair;
  // two pair, three of a kind, straight, flush, full house, four of a kind,
  // straight flush, royal flush
  std::array<int16_t, 8> pays;
};

// The 36-byte options record, written out field by field.
std::string OptionsFile(const PayTable& t) {
  // Starts as 36 zero bytes, so the first two, which are not written below, stay zero. Each
  // replacement is as long as what it replaces; a different length would shift the fields after
  // it.
  std::string b(36, '\0');
  b.replace(2, 2, LittleEndian(t.minWinningPair, 2));
  b.replace(4, 6, "Jacks ");
  // The offsets do not rise, because the record keeps four of a kind at 14, full house at 16,
  // straight at 18 and flush at 20, while pays is in order of rank. So pays[2], the straight, goes
  // to 18 and pays[5], four of a kind, to 14.
  const size_t at[8] = {10, 12, 18, 20, 16, 14, 22, 24};
  for (size_t i = 0; i < 8; ++i) b.replace(at[i], 2, LittleEndian(t.pays[i], 2));
  // The fields after the pays are the same for each table, so two records differ only in the
  // smallest pair and the pays.
  b.replace(26, 4, LittleEndian(10, 4));
  b.replace(30, 2, LittleEndian(20, 2));
  b.replace(32, 4, LittleEndian(1000, 4));
  return b;
}

// Pair rank 11 is the jack. The 9 and the 6 of the name are the full house and flush pays, at
// indexes 4 and 3.
const PayTable kNineSix = {11, {2, 3, 4, 6, 9, 25, 50, 800}};

ProgramResult Odds(const std::string& cwd, const std::vector<std::string>& args) {
  std::vector<std::string> words = {"odds"};
  words.insert(words.end(), args.begin(), args.end());
  return RunProgram("quillby", words, cwd);
}

// The search starts before the final line end; from the end itself it would find that one and
// return nothing. For "a\nb\n" it starts at index 2, finds 1 and returns "b\n". With a single line
// rfind gives npos, which plus 1 wraps to 0, so the whole text comes back.
std::string LastLine(const std::string& out) {
  const size_t end = out.size() - 1;
  return out.substr(out.rfind('\n', end - 1) + 1);
}

// The case with -800 for the royal flush shows that the holds are chosen anew for each table:
// keeping the 9/6 holds would give 99.5439 less twice 1.9807, or 95.5825, but the expected return
// is 97.6228.
TEST(QuillbyOdds, KnownReturnsToTheFourthDecimal) {
  struct Case {
    const char* name;
    std::string file;
    std::string last;
  };
  // Read from the source tree, so a change to the shipped pays or smallest pair must be matched by
  // the expected figure below.
  const std::string shipped = ReadFileBytes(EWC_PACKAGE_SOURCE_DIR "/ewcasino.cfg");
  const Case cases[] = {
      {"9/6 jacks or better", OptionsFile(kNineSix), "Return to player: 99.5439%\n"},
      {"8/5 jacks or better", OptionsFile({11, {2, 3, 4, 5, 8, 25, 50, 800}}),
       "Return to player: 97.2984%\n"},
      {"the shipped table", shipped, "Return to player: 99.5439%\n"},
      // Every pair wins (minWinningPair 0) and nothing else pays.
      {"all zero", std::string(36, '\0'), "Return to player: 69.9556%\n"},
      {"the editor's lowest", OptionsFile({13, {2, 3, 4, 15, 10, 35, 100, 200}}),
       "Return to player: 110.3736%\n"},
      {"the shipped table once the editor corrects it",
       OptionsFile({11, {2, 3, 4, 15, 10, 35, 100, 800}}), "Return to player: 119.4813%\n"},
      // Only aces qualify above kings.
      {"pair rank 14", OptionsFile({14, {2, 3, 4, 6, 9, 25, 50, 800}}),
       "Return to player: 86.1218%\n"},
      {"a losing pay figure", OptionsFile({11, {2, 3, 4, 6, 9, 25, 50, -800}}),
       "Return to player: 97.6228%\n"},
      // Only the first record of the file holds options.
      {"a second record", OptionsFile(kNineSix) + std::string(36, '\x7f'),
       "Return to player: 99.5439%\n"},
  };
  for (const Case& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "pays.cfg", c.file);
    ProgramResult r = Odds(dir.path(), {"pays.cfg"});
    EXPECT_EQ(r.exitCode, 0) << c.name << r.err;
    EXPECT_EQ(r.err, "") << c.name;
    EXPECT_EQ(LastLine(r.out), c.last) << c.name;
  }
}

// Compares the whole report, so column widths and rounding count too. A row's return is its pay
// times its probability: 9 x 0.0115122073 is 0.1036098657, shown as 10.3610%.
TEST(QuillbyOdds, TableOfOnePayTable) {
  TempDir dir;
  WriteFileBytes(dir / "ewcasino.cfg", OptionsFile(kNineSix));
  ProgramResult r = Odds(dir.path(), {"ewcasino.cfg"});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out,
            "Draw Poker odds of ewcasino.cfg, with the best hold on every deal\n"
            "(a hand returns its pay times the wager)\n"
            "\n"
            "Hand                Pays    Probability      Return\n"
            "Royal flush          800   0.0000247583     1.9807%\n"
            "Straight flush        50   0.0001093091     0.5465%\n"
            "Four of a kind        25   0.0023625457     5.9064%\n"
            "Full house             9   0.0115122073    10.3610%\n"
            "Flush                  6   0.0110145110     6.6087%\n"
            "Straight               4   0.0112293672     4.4917%\n"
            "Three of a kind        3   0.0744486986    22.3346%\n"
            "Two pair               2   0.1292789025    25.8558%\n"
            "Jacks or better        1   0.2145850311    21.4585%\n"
            "Nothing                0   0.5454346692     0.0000%\n"
            "Return to player: 99.5439%\n");
}

// Pair ranks of 2 and below share one name, and 14 has a name of its own since nothing ranks above
// aces.
TEST(QuillbyOdds, PairRowIsNamedByTheSmallestWinningPair) {
  struct Case {
    int16_t minWinningPair;
    std::string name;
  };
  for (const Case& c : std::vector<Case>{{2, "Any pair"},
                                         {-3, "Any pair"},
                                         {3, "Threes or better"},
                                         {13, "Kings or better"},
                                         {14, "Pair of aces"}}) {
    TempDir dir;
    WriteFileBytes(dir / "ewcasino.cfg", OptionsFile({c.minWinningPair, kNineSix.pays}));
    ProgramResult r = Odds(dir.path(), {});
    ASSERT_EQ(r.exitCode, 0) << r.err;
    const std::string row = "\nTwo pair               2   0.";
    // The pay stands 23 characters into the row, so "Kings or better", 15 long, is followed by 8
    // blanks. A name longer than 23 would make the unsigned count wrap.
    const std::string pairRow = "\n" + c.name + std::string(23 - c.name.size(), ' ') + "1   0.";
    // A missing pair row gives npos, the largest value, and would pass this comparison; the next
    // check catches that.
    EXPECT_LT(r.out.find(row), r.out.find(pairRow)) << c.minWinningPair;
    EXPECT_NE(r.out.find(pairRow), std::string::npos) << c.minWinningPair;
  }
}

TEST(QuillbyOdds, WithoutAFileNamedReadsTheOptionsOfTheWorkingDirectory) {
  TempDir dir;
  // The name on disk is in capitals while the report says ewcasino.cfg, so the file must be found
  // whatever its case.
  WriteFileBytes(dir / "EWCASINO.CFG", OptionsFile(kNineSix));
  ProgramResult r = Odds(dir.path(), {});
  ASSERT_EQ(r.exitCode, 0) << r.err;
  EXPECT_EQ(r.out.substr(0, 34), "Draw Poker odds of ewcasino.cfg, w");
  EXPECT_EQ(LastLine(r.out), "Return to player: 99.5439%\n");
}

// A file that cannot be used ends with 1 and a wrong command line with 2, in both cases with
// nothing on standard output. The two files of the last case do not exist, yet the usage text is
// expected, so the arguments are counted before anything is opened.
TEST(QuillbyOdds, Refusals) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    int exitCode;
    std::string err;
  };
  TempDir dir;
  // One byte short of a record, the nearest length that must be refused.
  WriteFileBytes(dir / "short.cfg", std::string(35, '\x02'));
  WriteFileBytes(dir / "empty.cfg", "");
  mkdir((dir / "folder").c_str(), 0755);
  const Case cases[] = {
      {"missing", {"none.cfg"}, 1, "quillby odds: open none.cfg: No such file or directory\n"},
      {"missing default", {}, 1, "quillby odds: open ewcasino.cfg: No such file or directory\n"},
      {"short", {"short.cfg"}, 1, "quillby odds: short.cfg holds 35 bytes; game options are 36\n"},
      {"empty", {"empty.cfg"}, 1, "quillby odds: empty.cfg holds 0 bytes; game options are 36\n"},
      {"a directory", {"folder"}, 1, "quillby odds: open folder: not a regular file\n"},
      {"two files", {"a.cfg", "b.cfg"}, 2, "usage: quillby odds [FILE]\n"},
  };
  for (const Case& c : cases) {
    ProgramResult r = Odds(dir.path(), c.args);
    EXPECT_EQ(r.exitCode, c.exitCode) << c.name;
    EXPECT_EQ(r.out, "") << c.name;
    EXPECT_EQ(r.err, c.err) << c.name;
  }
}

TEST(OddsDeals, EveryDealOnceWithItsHandAsDealt) {
  // Five-card hands of each row from a full deck, every pair counted as
  // winning: royal flush first, nothing last.
  const std::array<int64_t, kOddsRows> known = {4,     36,    624,    3744,    5108,
                                                10200, 54912, 123552, 1098240, 1302540};
  std::array<int64_t, kOddsRows> dealt{};
  int64_t classes = 0;
  int64_t deals = 0;
  // Left at its defaults, which must count even a pair of twos as winning, or the pair row would
  // fall short of 1098240.
  GameOptions everyPair;
  ForEachDealClass([&](std::span<const Card, 5> cards, int count) {
    std::array<Card, 5> hand;
    std::copy(cards.begin(), cards.end(), hand.begin());
    // A class is handed over as one sample deal and the number of deals like it, so the row grows
    // by count and not by 1.
    dealt[OddsRow(PayFigure(everyPair, EvaluateHand(hand)).handScore)] += count;
    ++classes;
    deals += count;
  });
  // Treating the suits as interchangeable reduces the 2598960 five-card deals to 134459 classes.
  EXPECT_EQ(classes, 134459);
  EXPECT_EQ(deals, 2598960);
  EXPECT_EQ(dealt, known);
}

// The sums are integers, so the comparison is exact: one draw lost or counted twice fails here,
// even if it were too small to show in a rounded return.
TEST(OddsDeals, EveryDealsDrawsAddUpToItsShare) {
  const PokerOdds odds = DrawPokerOdds(GameOptions{});
  int64_t outcomes = 0;
  for (int64_t n : odds.outcomes) outcomes += n;
  EXPECT_EQ(outcomes, odds.total);
}

}  // namespace
