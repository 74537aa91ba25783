// The host's settings, its characters matched to callers by name, and one
// character on one node at a time.
#include "host/characters.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <time.h>

#include <string>
#include <thread>
#include <vector>

#include "host/host_game.h"
#include "host/host_settings.h"
#include "platform/file_error.h"
#include "platform/record_file.h"
#include "shared/host_player.h"
#include "tests/support/run_program.h"

namespace {

// Settings parsing, the day count, name matching and the building of a new record are called
// directly. The fixture tests then run CharacterTaking::Take against a game folder set up anew for
// each test. They judge a taking by its hold, which is empty when another taking has the
// character, and by the bytes of player.dat, which may change only when a character is added.
TEST(HostSettings, DefaultsWithoutAFileAndTheValuesOfOne) {
  TempDir dir;
  HostSettings defaults = ReadHostSettings(dir.path());
  EXPECT_EQ(defaults.startGold, 500);
  EXPECT_EQ(defaults.startBank, 0);
  EXPECT_EQ(defaults.startLevel, 1);
  EXPECT_TRUE(defaults.calendarDays);

  // The name is in capitals here and in small letters in the refusal test, so the reader must find
  // either. The values are the upper limits of 32-bit gold and a 16-bit level.
  WriteFileBytes(dir / "WYRMHOLD.INI",
                 "# new characters\r\n\r\nstart_gold = 2147483647\r\n  start_bank=25\n"
                 "; the level\r\nstart_level = 32767\r\nday_marker = keep\r\n");
  HostSettings read = ReadHostSettings(dir.path());
  EXPECT_EQ(read.startGold, 2147483647);
  EXPECT_EQ(read.startBank, 25);
  EXPECT_EQ(read.startLevel, 32767);
  EXPECT_FALSE(read.calendarDays);

  // As the sysop's guide shows the file: a remark after each value.
  WriteFileBytes(dir / "WYRMHOLD.INI",
                 "# wyrmhold.ini: door mode's settings\r\n"
                 "start_gold  = 750       # gold in hand of a new character\r\n"
                 "start_bank  = 20        # gold in its bank\r\n"
                 "start_level = 3         # its level (1-32767)\r\n"
                 "day_marker  = keep      # calendar: the casino's day is the calendar day;\r\n"
                 "                        # keep: leave the day marker to the host game\r\n");
  // Each remark must be cut off before its value is checked: the one after day_marker itself
  // contains the words calendar and keep.
  HostSettings remarked = ReadHostSettings(dir.path());
  EXPECT_EQ(remarked.startGold, 750);
  EXPECT_EQ(remarked.startBank, 20);
  EXPECT_EQ(remarked.startLevel, 3);
  EXPECT_FALSE(remarked.calendarDays);
}

TEST(HostSettings, RefusesWhatItCannotRead) {
  // The numbers sit just outside their ranges, such as 0 and 32768 for a level of 1 to 32767. A
  // comment line still counts towards the line number reported, and a value that is only a remark
  // is refused, not read as 0.
  const struct {
    const char* text;
    const char* said;
  } cases[] = {
      {"start_gold = -1", "line 1: start_gold must be"},
      {"# x\nstart_gold = 2147483648", "line 2: start_gold must be"},
      {"start_bank = 1e3", "start_bank must be"},
      {"start_level = 0", "start_level must be 1 to 32767"},
      {"start_level = 32768", "start_level must be 1 to 32767"},
      {"day_marker = weekly", "day_marker must be calendar or keep"},
      {"start_gold 500", "not of the form name = value"},
      {"gold = 5", "unknown setting gold"},
      {"start_gold = # none", "start_gold must be"},
  };
  for (const auto& c : cases) {
    TempDir dir;
    WriteFileBytes(dir / "wyrmhold.ini", c.text);
    try {
      ReadHostSettings(dir.path());
      // Reached only when nothing was thrown; without it, a bad file that was accepted would pass.
      ADD_FAILURE() << c.text;
    } catch (const FileError& error) {
      EXPECT_NE(std::string(error.what()).find(c.said), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
}

TEST(CalendarDayMarker, CountsLocalDaysSince1970InSixteenBits) {
  // The zone's rules are spelled out: five hours behind UTC, four from the second Sunday of March.
  // The two times below are 86400 seconds apart yet give 19791 and 19793, so neither a plain
  // division by 86400 nor a fixed offset would do.
  setenv("TZ", "EST5EDT,M3.2.0,M11.1.0", 1);
  tzset();
  // 2024-03-10 04:30 UTC is still 9 March in New York.
  EXPECT_EQ(CalendarDayMarker(1710045000), 19791);
  // A day later the clocks have gone forward: 00:30 on 11 March.
  EXPECT_EQ(CalendarDayMarker(1710045000 + 86400), 19793);
  // Day 65536 (2149-06-05) wraps to 0.
  EXPECT_EQ(CalendarDayMarker(int64_t{65536} * 86400 + 12 * 3600), 0);
  // The time zone belongs to the whole process, so it is put back for the tests that follow.
  unsetenv("TZ");
  tzset();
}

TEST(CharacterNames, LetterCaseAsideOnly) {
  const struct {
    std::string a;
    std::string b;
    bool same;
  } cases[] = {
      {"Morgana the Red", "MORGANA THE RED", true},
      {"  Tobble ", "Tobble", true},
      {"`@Morgana`2 the Red", "Morgana the Red", false},
      {"`4Sir `2Roderick", "Sir Roderick", false},
      {"Tobble", "Tobbles", false},
      {"Sir Roderick", "SirRoderick", false},
      {"Sir  Roderick", "Sir Roderick", false},
      {"Bo\x1b[2Jb", "bo[2jb", false},
      {std::string(108, 'x') + "a", std::string(108, 'x') + "b", false},
  };
  for (const auto& c : cases) EXPECT_EQ(SameCharacter(c.a, c.b), c.same) << c.a << " / " << c.b;
}

TEST(CharacterNames, RefusesWhatCannotBeKeptApart) {
  const std::string control = "A character's name may not hold control characters.";
  const std::string colour = "A character's name may not hold colour codes (the ` character).";
  const struct {
    std::string name;
    std::string refusal;
  } cases[] = {
      {"  Sir Roderick ", ""},
      {std::string(108, 'x'), ""},
      {"  " + std::string(108, 'x') + " ", ""},
      {"J\xf6rg \xe2\x99\xa0", ""},  // bytes above ASCII are the BBS's characters
      {"", "A character needs a name."},
      {"   ", "A character needs a name."},
      {std::string(109, 'x'), "A character's name may be at most 108 characters long."},
      {"`4Sir `2Roderick", colour},
      {"Sir Roderick`", colour},
      {"Bo\x1b[2Jb", control},
      {"Bo\tb", control},
      {"Bob\x7f", control},
  };
  for (const auto& c : cases) EXPECT_EQ(NameRefusal(c.name), c.refusal) << c.name;
}

TEST(NewCharacter, HoldsTheStartingValuesAndZerosElsewhere) {
  HostSettings settings;
  settings.startGold = 750;
  settings.startBank = 25;
  settings.startLevel = 3;
  // Day 40000 does not fit a signed 16-bit number, so the marker must be read back unsigned.
  HostPlayerRecord record = NewCharacter("Nora", settings, 40000);
  EXPECT_EQ(record.hostName(), "Nora");
  EXPECT_EQ(record.goldInHand(), 750);
  EXPECT_EQ(record.goldInBank(), 25);
  EXPECT_EQ(record.level(), 3);
  EXPECT_EQ(record.dayMarker(), 40000);
  HostPlayerRecord blank;
  blank.setHostName("Nora");
  blank.setGoldInHand(750);
  blank.setGoldInBank(25);
  blank.setLevel(3);
  blank.setDayMarker(40000);
  // Comparing all the bytes shows that no field beyond these five was set.
  EXPECT_EQ(record.bytes(), blank.bytes());
}

class TakeCharacterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    host = temp / "wyrm";
    SetUpHostGame(host);
  }
  // The lock lasts as long as the returned object's hold, so a test must keep the result to keep
  // the character.
  CharacterTaking Take(const std::string& name, std::optional<uint16_t> day = 30000) {
    return CharacterTaking::Take(host, name, HostSettings{}, day);
  }
  TempDir temp;
  std::string host;
};

TEST_F(TakeCharacterTest, FindsTheCharacterOrAddsOne) {
  const std::string before = ReadFileBytes(host + "/player.dat");
  CharacterTaking tobble = Take("  tOBBLE ");
  ASSERT_TRUE(tobble.hold);
  EXPECT_EQ(tobble.hold->playerNumber(), 2);
  EXPECT_FALSE(tobble.hold->created());
  EXPECT_EQ(tobble.name, "Tobble");
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), before);

  CharacterTaking nora = Take("Nora");
  ASSERT_TRUE(nora.hold);
  EXPECT_EQ(nora.hold->playerNumber(), 4);
  EXPECT_TRUE(nora.hold->created());
  const std::string after = ReadFileBytes(host + "/player.dat");
  ASSERT_EQ(after.size(), 5 * host_player_layout::kSize);
  EXPECT_EQ(after.substr(0, before.size()), before);
  HostPlayerRecord added(Bytes(after.begin() + before.size(), after.end()));
  EXPECT_EQ(added.bytes(), NewCharacter("Nora", HostSettings{}, 30000).bytes());

  // Without a day of its own, a new character starts on the game's day.
  CharacterTaking olaf = Take("Olaf", std::nullopt);
  ASSERT_TRUE(olaf.hold);
  RecordFile players(host + "/player.dat", host_player_layout::kSize);
  EXPECT_EQ(HostPlayerRecord(players.Read(5)).dayMarker(), 1207);
}

TEST_F(TakeCharacterTest, OneCharacterOnOneNode) {
  // Optional, so that the hold can be ended by reset() in the middle of the test.
  std::optional<CharacterTaking> first;
  first.emplace(Take("Tobble"));
  ASSERT_TRUE(first->hold);
  const std::string before = ReadFileBytes(host + "/player.dat");
  CharacterTaking second = Take("TOBBLE");
  EXPECT_FALSE(second.hold);
  // A refused taking still carries the name as stored, not as the caller typed it.
  EXPECT_EQ(second.name, "Tobble");
  EXPECT_EQ(ReadFileBytes(host + "/player.dat"), before);
  // This taking is a temporary, released at the end of the statement.
  EXPECT_TRUE(Take("Aldric").hold);  // another character is free
  first.reset();                     // the first node's caller leaves
  EXPECT_TRUE(Take("Tobble").hold);
}

// Two nodes that add the same new caller at once add one character.
TEST_F(TakeCharacterTest, TwoNodesAddingOneNewCallerAddOneCharacter) {
  for (int round = 0; round < 20; ++round) {
    const std::string name = "Newcomer" + std::to_string(round);
    // Both results live until the round ends. If the thread kept its own, its lock could be gone
    // before the other Take ran, and both would succeed.
    std::optional<CharacterTaking> a, b;
    std::thread other([&] { b.emplace(Take(name)); });
    a.emplace(Take(name));
    other.join();
    EXPECT_NE(a->hold.has_value(), b->hold.has_value()) << name;
    // Four records at the start and one more per round: 5 after round 0, 24 after round 19.
    EXPECT_EQ(ReadFileBytes(host + "/player.dat").size(), (5 + round) * host_player_layout::kSize);
  }
}

}  // namespace
