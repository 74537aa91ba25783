// The kit driven through a scripted line and a manual clock: exact bytes per
// mode, line input, key prompts, file display and every supervision path.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>

#include "door/door_setup.h"
#include "kit/door_kit.h"
#include "tests/support/run_program.h"

namespace {

// The time and idle texts are matched byte for byte, line breaks included. The bell and any
// further line break are added where a test expects them.
const std::string kWarning2Min = "\r\n**** Warning: Less than 2 minutes remaining this call.\r\n";
const std::string kTimeUp = "\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****\r\n\r\n";
const std::string kIdleWarning = "\r\n\r\n**** Warning - User inactivity timeout in 30 seconds.";
const std::string kIdleHangUp = "\r\n**** User inactivity timeout, Hanging Up...";

// One door session on a scripted line: the real set-up of both programs.
struct Session {
  explicit Session(std::string graphicsMode = "1", std::string minutes = "20",
                   std::string port = "1") {
    auto scripted = std::make_unique<ScriptedLine>(clock);
    line = scripted.get();
    kit = std::make_unique<DoorKit>(clock, std::move(scripted));
    call.callerName = "john o'brien-smith jr.";
    call.baudText = "38400";
    call.comPort = port;
    call.graphicsMode = graphicsMode;
    call.minutesLeft = minutes;
    SetUpDoorKit(*kit, call, " Kit Test");
    kit->DoorWait(Ticks(0));  // what set-up showed goes out
  }

  // Runs `body` until the kit ends the session; the exit code, or -1 when
  // the body returned.
  int RunUntilEnd(const std::function<void()>& body) {
    // Only the kit's own end of session is caught; another exception passes through and fails the
    // test. As -1 is no exit code used here, a body that returned can't be taken for a normal exit
    // with 0.
    try {
      body();
    } catch (const DoorSessionEnd& end) {
      return end.exitCode();
    }
    return -1;
  }

  // The search goes on one byte after the last match, so overlapping matches count too: "aa" is
  // found twice in "aaa".
  size_t Count(const std::string& text) const {
    size_t n = 0;
    for (size_t at = line->output().find(text); at != std::string::npos;
         at = line->output().find(text, at + 1))
      ++n;
    return n;
  }

  // Declared before `kit` so that it is destroyed after the kit and the line, which were both
  // given this clock.
  ManualClock clock;
  ScriptedLine* line = nullptr;
  std::unique_ptr<DoorKit> kit;
  DoorCall call;
};

TEST(DoorKitOutput, BytesOfEachOperationPerMode) {
  struct Case {
    const char* name;
    std::string graphicsMode;
    std::function<void(DoorKit&)> ops;
    std::string expected;
  } cases[] = {
      {"print and line, ANSI", "1",
       [](DoorKit& k) {
         k.DoorPrint("a\x03");
         k.DoorPrintLine("b");
       },
       "a\x03"
       "b\r\n\x1b[0m"},
      {"colour after clear starts again from 7 on 0", "1",
       [](DoorKit& k) {
         k.DoorColor(PcColour::kYellow, PcColour::kBlue);
         k.DoorClearScreen();
         k.DoorColor(PcColour::kLightGray);
         k.DoorColor(PcColour::kGreen);
       },
       "\x1b[1m\x1b[33m\x1b[44m\x1b[0m\x1b[2J\x1b[H\x1b[32m\x1b[0m"},
      {"colour repeated sends nothing", "1",
       [](DoorKit& k) {
         k.DoorColor(PcColour::kGreen);
         k.DoorColor(PcColour::kGreen);
       },
       "\x1b[32m\x1b[0m"},
      {"clear and exit, AVATAR", "2",
       [](DoorKit& k) {
         k.DoorColor(PcColour::kYellow, PcColour::kBlue);
         k.DoorClearScreen();
         k.DoorColor(PcColour::kYellow, PcColour::kBlue);
       },
       "\x16\x01\x1e\f\x16\x01\x07"},
      {"plain mode sends no colour and no reset", "0",
       [](DoorKit& k) {
         k.DoorColor(PcColour::kYellow, PcColour::kBlue);
         k.DoorClearScreen();
         k.DoorPrint("x");
       },
       "\fx"},
      {"locate, ANSI", "1", [](DoorKit& k) { k.DoorLocate(5, 10); }, "\x1b[5;10H\x1b[0m"},
      {"locate, plain, from where the text left the cursor", "",
       [](DoorKit& k) {
         k.DoorClearScreen();
         k.DoorPrint("abc");
         k.DoorLocate(3, 6);
       },
       "\fabc\r\n\r\n      "},
      {"locate, AVATAR", "2", [](DoorKit& k) { k.DoorLocate(5, 10); },
       "\x16\x08\x05\x0a\x16\x01\x07"},
      {"locate, plain, on the same row and above it", "0",
       [](DoorKit& k) {
         k.DoorClearScreen();
         k.DoorPrintLine("");
         k.DoorPrint("abc");
         k.DoorLocate(2, 10);
         k.DoorLocate(1, 3);
       },
       "\f\r\nabc       "},
      {"center, plain", "0", [](DoorKit& k) { k.DoorPrint(k.DoorCenter("Hi")); },
       "\r" + std::string(39, ' ') + "Hi"},
      {"center, AVATAR, on the current row", "2",
       [](DoorKit& k) {
         k.DoorLocate(7, 1);
         k.DoorPrint(k.DoorCenter("12345678901234567890"));
       },
       std::string("\x16\x08\x07\x01\x16\x08\x07\x1e") + "12345678901234567890\x16\x01\x07"},
      {"center, ANSI", "1", [](DoorKit& k) { k.DoorPrint(k.DoorCenter("Hi")); },
       "\x1b[38CHi\x1b[0m"},
  };
  for (const Case& c : cases) {
    Session s(c.graphicsMode);
    int code = s.RunUntilEnd([&] {
      c.ops(*s.kit);
      EXPECT_EQ(s.line->writeCount(), 0) << c.name << ": output waits for the next wait";
      s.kit->DoorExit();
    });
    EXPECT_EQ(code, 0) << c.name;
    EXPECT_EQ(s.line->output(), c.expected) << c.name;
  }
}

TEST(DoorKitInput, InputLineEditing) {
  const std::string field = "\x1b[1m\x1b[37m\x1b[44m          \x1b[10D";
  const std::string restore = "\x1b[0m\x1b[37m\x1b[40m\r\n";
  struct Case {
    const char* name;
    std::string keys;
    int maxLength;
    std::string result;
    std::string echo;
  } cases[] = {
      {"typed and entered", "abc\r", 10, "abc", "abc"},
      {"backspace removes the last", "ab\bc\r", 10, "ac", "ab\b \bc"},
      {"delete key works as backspace", "ab\x7f\r", 10, "a", "ab\b \b"},
      {"backspace on an empty field does nothing", "\ba\r", 10, "a", "a"},
      {"escape erases the field",
       "ab\x1b"
       "cd\r",
       10, "cd", "ab\b \b\b \bcd"},
      {"no room: the rest is not taken", "abcdefghijkl\r", 10, "abcdefghij", "abcdefghij"},
      {"control keys are ignored",
       "a\x01\x02"
       "b\r",
       10, "ab", "ab"},
      {"a lone LF is Enter", "xy\n", 10, "xy", "xy"},
      {"upper case (a negative length here)", "abC1\r", -10, "ABC1", "ABC1"},
  };
  for (const Case& c : cases) {
    Session s;
    s.line->Type(c.keys);
    std::string result = "old";
    result = s.kit->DoorInputLine(
        "Name: ", {std::abs(c.maxLength), PcColour::kWhite, PcColour::kBlue, c.maxLength < 0});
    EXPECT_EQ(result, c.result) << c.name;
    s.RunUntilEnd([&] { s.kit->DoorExit(); });
    EXPECT_EQ(s.line->output(), "Name: " + field + c.echo + restore + "\x1b[0m") << c.name;
  }
}

TEST(DoorKitInput, InputLineGoesBackToTheFieldInTheCallersMode) {
  struct Case {
    std::string graphicsMode;
    std::string expected;
  } cases[] = {
      {"1", "? \x1b[1m\x1b[37m\x1b[44m    \x1b[4Dok\x1b[0m\x1b[37m\x1b[40m\r\n"},
      {"2", "? \x16\x01\x1f    \x16\x05\x16\x05\x16\x05\x16\x05ok\x16\x01\x07\r\n"},
      {"0", "?     \b\b\b\bok\r\n"},
  };
  for (const Case& c : cases) {
    Session s(c.graphicsMode);
    s.line->Type("ok\r");
    std::string result;
    result = s.kit->DoorInputLine("? ", {4, PcColour::kWhite, PcColour::kBlue});
    s.kit->DoorWait(Ticks(0));
    EXPECT_EQ(s.line->output(), c.expected) << c.graphicsMode;
  }
}

TEST(DoorKitInput, CrFollowedByLfOrNulIsOneEnter) {
  Session s;
  // The length is given because the text holds a NUL. CR LF and CR NUL count as one Enter apiece,
  // which leaves x as the third key.
  s.line->Type(std::string("\r\n\r\0x", 5));
  EXPECT_EQ(s.kit->DoorGetKey(), "\r");
  EXPECT_EQ(s.kit->DoorGetKey(), "\r");
  EXPECT_EQ(s.kit->DoorGetKey(), "x");
}

TEST(DoorKitInput, PromptKeyFiltersSilentlyAndUpperCases) {
  Session s;
  s.line->Type("xq1yn");
  EXPECT_EQ(s.kit->DoorPromptKey("Sure? ", "yN"), "Y");
  EXPECT_EQ(s.kit->DoorPromptKey("", "YN"), "N");
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.line->output(), "Sure? ");
}

TEST(DoorKitInput, ReadsNoKeyAheadOfTheOneItNeeds) {
  Session s;
  s.line->Type("Ab");
  EXPECT_EQ(s.kit->DoorGetKey(), "A");
  EXPECT_EQ(s.line->pendingKeys(), 1u);
  // A tick wait reads nothing at all.
  int64_t before = s.clock.MonotonicMs();
  s.kit->DoorWait(Ticks(18));
  EXPECT_EQ(s.line->pendingKeys(), 1u);
  EXPECT_NEAR(s.clock.MonotonicMs() - before, 989, 1);
}

// A remote caller has no Alt keys: escape followed by x is two keys here, while local mode reads
// the same bytes as Alt-X and ends the door.
TEST(DoorKitInput, RemoteEscapeIsAPlainKey) {
  Session s;
  s.line->Type("\x1bx");
  EXPECT_EQ(s.kit->DoorGetKey(), "\x1b");
  EXPECT_EQ(s.kit->DoorGetKey(), "x");
}

TEST(DoorKitOutput, OneScreenGoesOutInOneWrite) {
  Session s;
  s.line->Type("k");
  for (int i = 0; i < 20; ++i) {
    s.kit->DoorColor(i % 2 ? PcColour::kWhite : PcColour::kGreen,
                     i % 3 ? PcColour::kBlack : PcColour::kBlue);
    s.kit->DoorPrintLine("line of the screen");
  }
  EXPECT_EQ(s.line->writeCount(), 0);
  s.kit->DoorGetKey();
  EXPECT_EQ(s.line->writeCount(), 1);
}

// `dir_` must come first: `inDir_` is built from its path and is destroyed before it. The tests
// use bare file names, which resolve in this directory.
class ShowFileTest : public ::testing::Test {
 protected:
  TempDir dir_;
  ScopedWorkingDirectory inDir_{dir_.path()};
};

TEST_F(ShowFileTest, MissingFileShowsMessageAndWaits) {
  Session s;
  int64_t before = s.clock.MonotonicMs();
  s.kit->DoorShowFile("absent.ans");
  EXPECT_NEAR(s.clock.MonotonicMs() - before, 72 * 10000 / 182, 2);
  EXPECT_EQ(s.line->output(), "\r\n\r\nData file not found.\r\n");
}

TEST_F(ShowFileTest, SendsTheBytesAsTheyAre) {
  WriteFileBytes("art.ans", "\x1b[1;31m\xdb\xdb\r\n\x03");
  Session s;
  s.kit->DoorShowFile("ART.ANS");
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.line->output(),
            "\x1b[2J\x1b[HPress S to Stop or P to Pause\r\n\x1b[1;31m\xdb\xdb\r\n\x03");
  s.line->ClearOutput();
  s.kit->DoorShowFile("art.ans", FileDisplay::kPauseOnly);
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.line->output(), "\x1b[2J\x1b[HPress P to Pause\r\n\x1b[1;31m\xdb\xdb\r\n\x03");
}

// A form feed in the door's texts, the kit's messages and the files it
// shows: the ANSI clear and home for an ANSI caller, whose terminal may
// ignore the byte; a form feed, the mode's own clear, for the others.
TEST_F(ShowFileTest, AFormFeedIsTheClearOfTheCallersMode) {
  WriteFileBytes("ff.txt", "a\fb");
  struct Case {
    std::string graphicsMode;
    std::string clear;
  } cases[] = {{"1", "\x1b[2J\x1b[H"}, {"2", "\f"}, {"0", "\f"}};
  for (const Case& c : cases) {
    Session s(c.graphicsMode);
    s.kit->DoorPrint("x\fy");
    s.kit->DoorShowFile("ff.txt", FileDisplay::kPauseOnly);
    s.kit->DoorWait(Ticks(0));
    EXPECT_EQ(s.line->output(),
              "x" + c.clear + "y" + c.clear + "Press P to Pause\r\na" + c.clear + "b")
        << c.graphicsMode;
  }
}

TEST_F(ShowFileTest, TheWholeFileGoesOutInOneWriteWhenTheLineTakesIt) {
  WriteFileBytes("big.txt", std::string(100000, 'z'));
  Session s;
  s.kit->DoorShowFile("big.txt");
  EXPECT_EQ(s.line->writeCount(), 1);
  EXPECT_EQ(s.Count("z"), 100000u);
}

// Between two pieces the line takes, the keys are looked at.
TEST_F(ShowFileTest, StopKeyEndsTheDisplayButNotWithPauseOnly) {
  std::string big(10000, 'z');
  WriteFileBytes("big.txt", big);
  {
    Session s;
    s.line->TakeAtMost(1024);
    s.line->Type("s");
    s.kit->DoorShowFile("big.txt");
    s.kit->DoorWait(Ticks(0));
    EXPECT_EQ(s.line->output().size(), 1024u) << "the first piece only";
  }
  {
    Session s;
    s.line->TakeAtMost(1024);
    s.line->Type("s");
    s.kit->DoorShowFile("big.txt", FileDisplay::kPauseOnly);
    s.kit->DoorWait(Ticks(0));
    EXPECT_EQ(s.line->output(), "\x1b[2J\x1b[HPress P to Pause\r\n" + big);
  }
}

// A caller who types ahead during the art loses nothing: the first key that
// is neither pause nor stop waits for the next key read, with what follows it.
TEST_F(ShowFileTest, KeysTypedAheadStayForTheNextKeyWait) {
  WriteFileBytes("big.txt", std::string(10000, 'z'));
  Session s;
  s.line->Type("\r\nxS");
  s.kit->DoorShowFile("big.txt");
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.Count("z"), 10000u);
  EXPECT_EQ(s.kit->DoorGetKey(), "\r");
  EXPECT_EQ(s.kit->DoorGetKey(), "x");
  EXPECT_EQ(s.kit->DoorGetKey(), "S");
}

TEST_F(ShowFileTest, PauseKeyWaitsForAKeyAtMostFifteenSeconds) {
  WriteFileBytes("big.txt", std::string(3000, 'z'));
  Session s;
  s.line->Type("p");
  int64_t before = s.clock.MonotonicMs();
  s.kit->DoorShowFile("big.txt");
  EXPECT_NEAR(s.clock.MonotonicMs() - before, 15000, 10);
  EXPECT_EQ(s.Count("z"), 3000u);
}

TEST(DoorKitSupervision, TwoMinuteWarningOnce) {
  Session s("1", "3");  // 179 s granted
  EXPECT_EQ(s.Count(kWarning2Min), 0u);
  s.line->Type("a", 70000);
  s.line->Type("b", 20000);
  s.kit->DoorGetKey();
  s.kit->DoorGetKey();
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.Count("\a\r\n" + kWarning2Min), 1u);
}

TEST(DoorKitSupervision, OneMinuteCallerIsWarnedAtOnceAndEndsAfterAMinute) {
  Session s("1", "1");
  int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kTime));
  // Position 0 means the warning is the first thing the caller sees, because 59 s is already under
  // two minutes. The end comes before the 90 s at which inactivity would be reported.
  EXPECT_EQ(s.line->output().find("\a\r\n" + kWarning2Min), 0u);
  EXPECT_NE(s.line->output().find("\a" + kTimeUp + "\x1b[0m"), std::string::npos);
  EXPECT_GE(s.clock.MonotonicMs(), 59000);
  EXPECT_LE(s.clock.MonotonicMs(), 61000);
}

TEST(DoorKitSupervision, TimeLimitEndsAtAPrint) {
  Session s("1", "1");
  // Moving the clock by hand does not run the kit, so the passed limit is noticed only in the
  // print that follows.
  s.clock.Advance(61000);
  int code = s.RunUntilEnd([&] {
    s.kit->DoorPrint("x");
    ADD_FAILURE() << "the print past the time limit returned";
  });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kTime));
  EXPECT_NE(s.line->output().find("x\a" + kTimeUp), std::string::npos);
}

// 0 minutes grant -18 ticks: the seconds left fall below -1 once 10 ticks
// have passed, 550 ms after set-up, and the waiting kit wakes right then.
TEST(DoorKitSupervision, MinutesWithoutDigitsEndJustAfterSetUp) {
  for (const char* minutes : {"abc", ""}) {
    Session s("1", minutes);
    int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
    EXPECT_EQ(code, ExitStatusOf(SessionEnd::kTime));
    EXPECT_NE(s.line->output().find(kTimeUp), std::string::npos) << minutes;
    // 10 ticks are 549.45 ms, so 550 is the first whole millisecond at which they have passed. An
    // exact match shows that the kit sleeps until that moment and does not poll.
    EXPECT_EQ(s.clock.MonotonicMs(), 550) << minutes;
  }
}

TEST(DoorKitSupervision, HugeMinutesAreTakenAsTheyStand) {
  Session s("1", "99999999");
  EXPECT_EQ(s.kit->DoorMinutesLeft(), std::chrono::minutes(99999999));
  s.clock.Advance(60000);
  EXPECT_EQ(s.kit->DoorMinutesLeft(), std::chrono::minutes(99999998));
}

TEST(DoorKitSupervision, InactivityWarnsAfter90AndHangsUpAfter120Seconds) {
  Session s;
  s.line->Type("a", 89500);
  EXPECT_EQ(s.kit->DoorGetKey(), "a");
  EXPECT_EQ(s.Count(kIdleWarning), 0u) << "a key before 90 s gives no warning";

  int64_t waitStart = s.clock.MonotonicMs();
  s.line->Type("b", 100000);  // the warning, then a key: the wait starts over
  EXPECT_EQ(s.kit->DoorGetKey(), "b");
  EXPECT_EQ(s.Count("\a" + kIdleWarning + "\r\n"), 1u);

  waitStart = s.clock.MonotonicMs();
  int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kIdle));
  // One warning from the wait for b and one from this wait; the first wait, ended at 89.5 s, gave
  // none.
  EXPECT_EQ(s.Count(kIdleWarning), 2u) << "once per wait";
  EXPECT_NE(s.line->output().find(kIdleHangUp + "\r\n\x1b[0m"), std::string::npos);
  int64_t idle = s.clock.MonotonicMs() - waitStart;
  // 54 ticks are 2967 ms, so the end is expected near 122967 ms after the wait began.
  EXPECT_GT(idle, 120000 + 2900);  // then 54 ticks before hanging up
  EXPECT_LT(idle, 121000 + 3000);
}

TEST(DoorKitSupervision, EndOfInputIsCarrierLoss) {
  Session s;
  s.line->Type("a");
  s.line->HangUpAtEnd();
  EXPECT_EQ(s.kit->DoorGetKey(), "a");
  // The text is still buffered here. The next key read sends it first and then finds the input
  // ended, so it reaches the output although the session is over.
  s.kit->DoorPrint("bye");
  int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kCarrier));
  EXPECT_EQ(s.line->output(), "bye") << "no reset sequence for a caller who has gone";
  // The end of input itself wakes the kit; no timer has to run out first.
  EXPECT_LT(s.clock.MonotonicMs(), 100);
}

// A caller whose line takes nothing more (a dead connection with its
// buffers full): the door still ends, on time or as on carrier loss.
TEST(DoorKitSupervision, ALineThatTakesNoOutputCannotHangTheDoor) {
  struct Case {
    const char* name;
    std::string minutes;
    SessionEnd end;
    int64_t fromMs, toMs;
  } cases[] = {
      {"no output taken for the inactivity limit is carrier loss", "20", SessionEnd::kCarrier,
       120000, 121000},
      {"the time limit still ends the session", "1", SessionEnd::kTime, 59000, 61000},
  };
  for (const Case& c : cases) {
    Session s("1", c.minutes);
    // The line accepts no byte at all. With 20 minutes the output stalls for 120 s and counts as
    // carrier loss, not as idling; with one minute the time limit at 59 s comes first.
    s.line->TakeAtMost(0);
    int code = s.RunUntilEnd([&] {
      s.kit->DoorPrintLine("Your Command?");
      s.kit->DoorGetKey();
    });
    EXPECT_EQ(code, ExitStatusOf(c.end)) << c.name;
    EXPECT_GE(s.clock.MonotonicMs(), c.fromMs) << c.name;
    EXPECT_LE(s.clock.MonotonicMs(), c.toMs) << c.name;
  }
}

TEST(DoorKitSupervision, AnIdlePromptWakesOnlyWhenTheKitMustAct) {
  // Remote: once for the inactivity warning, once for the hang-up.
  Session remote;
  int code = remote.RunUntilEnd([&] { remote.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kIdle));
  EXPECT_EQ(remote.line->sleeps(), 2);
  // Local: the status line's time field also changes once a minute.
  Session local("1", "20", "0");
  code = local.RunUntilEnd([&] { local.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kIdle));
  // Two wake-ups as for a remote caller, plus the minute changes: 1199 s fall to 1140 after 59 s
  // and to 1080 after 119 s, just before the hang-up. That is also why 18 is the last minute
  // shown.
  EXPECT_LE(local.line->sleeps(), 5);
  EXPECT_EQ(local.Count(" 18 min. "), 1u) << "the minute shown as it changes";
}

// Local mode: the scripted line is the local console.
TEST(DoorKitLocal, StatusLineOnRows24And25) {
  Session s("1", "20", "0");
  s.kit->DoorWait(Ticks(0));
  const std::string& out = s.line->output();
  EXPECT_EQ(out.find("\x1b[0m\x1b[2J\x1b[1;23r\x1b[H"), 0u);
  std::string row24 =
      std::string(" Easy-Door v2.62") + std::string(49, ' ') + " (ANSI)" + " " + " (DOS)" + " ";
  EXPECT_NE(out.find("\x1b"
                     "7\x1b[24;1H\x1b[0;1;36;44m" +
                     row24 +
                     "\x1b"
                     "8"),
            std::string::npos);
  std::string row25 = " John O'Brien-Smith Jr." + std::string(18, ' ') + "Local Mode" +
                      std::string(20, ' ') + " 20 min. ";
  ASSERT_EQ(row25.size(), 80u);
  EXPECT_NE(out.find("\x1b[25;1H\x1b[0;1;36;44m" + row25 +
                     "\x1b"
                     "8"),
            std::string::npos);

  // The product banner shows from the next clear.
  s.line->ClearOutput();
  s.kit->DoorClearScreen();
  s.kit->DoorWait(Ticks(0));
  EXPECT_NE(s.line->output().find("\x1b[24;1H\x1b[0;1;36;44m Kit Test" + std::string(71, ' ')),
            std::string::npos);
}

TEST(DoorKitLocal, TimeFieldFollowsTheClock) {
  Session s("1", "20", "0");
  s.line->ClearOutput();
  s.clock.Advance(61000);
  s.kit->DoorPrint("x");
  s.kit->DoorWait(Ticks(0));
  EXPECT_NE(s.line->output().find("\x1b[25;72H\x1b[0;1;36;44m 19 min. "), std::string::npos);
}

TEST(DoorKitLocal, TimeUsedUpShowsExceededAndHangsUp) {
  Session s("1", "1", "0");
  s.line->ClearOutput();
  s.clock.Advance(61000);
  int code = s.RunUntilEnd([&] { s.kit->DoorPrint("x"); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kTime));
  const std::string& out = s.line->output();
  size_t exceeded = out.find(
      "\x1b[24;1H\x1b[0;1;36;44mExceeded  \x1b"
      "8");
  size_t message = out.find("\a\r\n\r\n**** Time Limit Exceeded. Call Back Tomorrow ****");
  // The 14 characters are centred by (80 - 14) / 2 = 33 blanks.
  size_t hangUp = out.find("\x1b[25;1H\x1b[0;1;36;44m" + std::string(33, ' ') + " Hanging Up...");
  // The last clear is the one that matters: the screen is wiped after the messages have been
  // shown, as the order checks below require.
  size_t cleared = out.rfind("\x1b[2J\x1b[H");
  ASSERT_NE(exceeded, std::string::npos);
  ASSERT_NE(message, std::string::npos);
  ASSERT_NE(hangUp, std::string::npos);
  ASSERT_NE(cleared, std::string::npos);
  EXPECT_LT(exceeded, message);
  EXPECT_LT(message, hangUp);
  EXPECT_LT(hangUp, cleared);
}

TEST(DoorKitLocal, AltXLeavesAtOnceAndClearsTheScreen) {
  Session s("1", "20", "0");
  s.line->Type("\x1bx");
  s.line->ClearOutput();
  int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kSysop));
  // Nothing but terminal clean-up: the scroll region is lifted so that the whole screen scrolls
  // again, then the screen is cleared. No message or delay comes before it.
  EXPECT_EQ(s.line->output(), "\x1b[0m\x1b[r\x1b[0m\x1b[2J\x1b[H\x1b[r\x1b[0m");
  EXPECT_EQ(s.Count("Hanging Up"), 0u);
}

// The exit status is the same as for Alt-X, but the hanging-up message is shown on row 25 first.
TEST(DoorKitLocal, AltHHangsUpFirst) {
  Session s("1", "20", "0");
  s.line->Type("\x1bh");
  int code = s.RunUntilEnd([&] { s.kit->DoorGetKey(); });
  EXPECT_EQ(code, ExitStatusOf(SessionEnd::kSysop));
  EXPECT_NE(
      s.line->output().find("\x1b[25;1H\x1b[0;1;36;44m" + std::string(33, ' ') + " Hanging Up..."),
      std::string::npos);
}

TEST(DoorKitLocal, AltCOpensNoChatAndOtherAltKeysAreDropped) {
  Session s("1", "20", "0");
  s.line->Type(
      "\x1b"
      "c\x1bqk");
  EXPECT_EQ(s.kit->DoorGetKey(), "k");
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.Count("Chat"), 0u);
}

TEST(DoorKitLocal, AltCRestartsTheInactivityWait) {
  Session s("1", "20", "0");
  s.line->Type(
      "\x1b"
      "c",
      80000);
  // The two delays make 160 s, past both the warning and the hang-up. That neither appears shows
  // that Alt-C counts as activity although it opens nothing.
  s.line->Type("k", 80000);
  EXPECT_EQ(s.kit->DoorGetKey(), "k");
  EXPECT_EQ(s.Count("inactivity"), 0u);
}

TEST(DoorKitLocal, AltMinusAndEqualsChangeTheTime) {
  Session s("1", "20", "0");
  s.clock.Advance(57000);  // 1142 s left: the field shows 20
  EXPECT_EQ(s.kit->DoorMinutesLeft(), std::chrono::minutes(20));
  s.line->Type("\x1b-k");
  s.kit->DoorGetKey();
  EXPECT_EQ(s.kit->DoorMinutesLeft(), std::chrono::minutes(19));
  s.line->Type("\x1b=k");
  s.kit->DoorGetKey();
  EXPECT_EQ(s.kit->DoorMinutesLeft(), std::chrono::minutes(20));
}

TEST(DoorKitLocal, EscapeAloneAndTerminalKeys) {
  Session s("1", "20", "0");
  // The 200 ms gap before the next bytes is what makes this a bare escape; without it the two
  // would be read together.
  s.line->Type("\x1b");
  s.line->Type(
      "\x1b[A\x1b[6~\x1bOP\x1b"
      "1",
      200);
  EXPECT_EQ(s.kit->DoorGetKey(), "\x1b");
  // Terminal sequences turn into DOS-style keys, a NUL and a scan code: up is 0x48, page down
  // 0x51, F1 0x3b. The length is given because of the NUL. Escape before a digit is no such
  // sequence and comes back as two keys.
  EXPECT_EQ(s.kit->DoorGetKey(), std::string("\0\x48", 2));
  EXPECT_EQ(s.kit->DoorGetKey(), std::string("\0\x51", 2));
  EXPECT_EQ(s.kit->DoorGetKey(), std::string("\0\x3b", 2));
  EXPECT_EQ(s.kit->DoorGetKey(), "\x1b");
  EXPECT_EQ(s.kit->DoorGetKey(), "1");
}

// The sysop's keys act during a file display as at a key wait: at once, and
// taken out of the input.
TEST_F(ShowFileTest, LocalAltXEndsTheDoorDuringTheDisplayPausedOrNot) {
  WriteFileBytes("big.txt", std::string(10000, 'z'));
  {
    Session s("1", "20", "0");
    s.line->TakeAtMost(1024);
    s.line->Type("\x1bx");
    int code = s.RunUntilEnd([&] { s.kit->DoorShowFile("big.txt"); });
    EXPECT_EQ(code, ExitStatusOf(SessionEnd::kSysop));
    EXPECT_LT(s.Count("z"), 2000u) << "the rest of the file is not shown";
  }
  {
    Session s("1", "20", "0");
    s.line->TakeAtMost(1024);
    s.line->Type("p");
    s.line->Type("\x1bx", 1000);
    int64_t before = s.clock.MonotonicMs();
    int code = s.RunUntilEnd([&] { s.kit->DoorShowFile("big.txt"); });
    EXPECT_EQ(code, ExitStatusOf(SessionEnd::kSysop));
    EXPECT_LT(s.clock.MonotonicMs() - before, 1100) << "not at the end of the 15-second pause";
    EXPECT_EQ(s.line->pendingKeys(), 0u) << "the x is no answer to the next prompt";
  }
}

TEST(DoorKitLocal, LocalScreenShowsCp437AsUtf8) {
  Session s("2", "20", "0");
  s.line->ClearOutput();
  s.kit->DoorPrint("\x03\xc4");
  s.kit->DoorColor(PcColour::kYellow, PcColour::kBlue);
  s.kit->DoorWait(Ticks(0));
  EXPECT_EQ(s.line->output(), "♥─\x1b[0;1;33;44m");
}

}  // namespace

// EWCASINO_CHARSET=auto: the terminal is asked once, at the line's start,
// and the session goes on in its answer, which the door's children inherit.
TEST(DoorKitCharset, AutoProbesAtTheLineStartAndGoesOnInTheAnswer) {
  using namespace std::string_literals;
  const std::string probe = "\r\xc3\xa9\x1b[6n\r      \r";
  const std::string negotiation = "\xff\xfb\x01\xff\xfb\x03\xff\xfb\x00\xff\xfd\x00"s;
  struct Case {
    const char* name;
    bool telnet;
    std::string answer;  // what the terminal sends back, 40 ms after the probe
    int64_t keyAfterMs;  // the caller's Q, after the answer
    std::string sent;    // what the caller gets after the probe
    const char* charset;
    int64_t probeEndMs;  // when the probe ends and set-up goes on
  } cases[] = {
      {"a UTF-8 answer", false, "\x1b[1;2R", 0, "\xe2\x99\xa5?", "UTF-8", 40},
      {"a code page 437 answer", false, "\x1b[1;3R", 0, "\x03?", "CP437", 40},
      {"no answer in a second", false, "", 2000, "\x03?", "CP437", 1000},
      // The client's answers to the door's own requests come first and in
      // the middle of the report.
      {"a telnet-wrapped answer", true,
       "\xff\xfd\x01\xff\xfd\x03\x1b[1;\xff\xfb\x00\xff\xfd\x00"s + "2R", 0, "\xe2\x99\xa5?",
       "UTF-8", 40},
      {"keys typed before the answer are kept", false, "Q\x1b[1;2R", 0, "\xe2\x99\xa5?", "UTF-8",
       40},
  };
  for (const Case& c : cases) {
    ScopedEnvironment charset("EWCASINO_CHARSET", "auto");
    ManualClock clock;
    auto scripted = std::make_unique<ScriptedLine>(clock);
    ScriptedLine& line = *scripted;
    line.Type(c.answer, 40);
    line.Type("Q", c.keyAfterMs);
    DoorKit kit(clock, std::move(scripted), LineOptions{c.telnet, false, true});
    DoorCall call;
    call.callerName = "john";
    call.comPort = "1";
    call.graphicsMode = "1";
    call.minutesLeft = "20";
    SetUpDoorKit(kit, call, " Kit Test");
    EXPECT_EQ(clock.MonotonicMs(), c.probeEndMs) << c.name;
    EXPECT_EQ(std::string(getenv("EWCASINO_CHARSET")), c.charset) << c.name;
    kit.DoorPrint("\x03");
    EXPECT_EQ(kit.DoorPromptKey("?", "Q"), "Q") << c.name;
    kit.DoorWait(Ticks(0));
    EXPECT_EQ(line.output(), (c.telnet ? negotiation : "") + probe + c.sent) << c.name;
  }
}
