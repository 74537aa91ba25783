#include "tests/storm/storm_caller.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

// Answers enough for the longest plan many times over; a visit that asks
// for more is going round in circles, and the caller stops answering.
constexpr int kMostAnswers = 400;
// Wagers stay small beside the characters' purses, so a visit plays many hands.
constexpr int32_t kLargestWager = 100;

struct PromptText {
  Prompt prompt;
  std::string_view tail;  // what the screen ends with
  std::string_view head;  // when set: earlier on the same line
  // The tail ends the screen but for blanks and line ends: a colour after
  // it tells the prompt apart (the floor's from a table's, whose caller's
  // name may itself begin with the colour).
  bool exact = false;
};

// In the order they are tried: a more particular text before a text it
// contains.
constexpr PromptText kPrompts[] = {
    {Prompt::kHostMenu, "Your choice:", ""},
    {Prompt::kTitle, "Smash a key *>=-", ""},
    {Prompt::kPressKey, "Press a key", ""},
    {Prompt::kPressKey, "Press A Key", ""},
    {Prompt::kFloor, "?  :\x1b[0;32m", "Your Command, \x1b[1;32m", true},
    {Prompt::kBank, "?  :\x1b[0;32m", "Your command, \x1b[1m", true},
    {Prompt::kBlackjackMenu, "?  :", "Your Command, "},
    {Prompt::kAmount, "AMOUNT:", ""},
    {Prompt::kFirstWager, "how much would you like to bet?", ""},
    {Prompt::kHitStand, ")tand", ""},
    {Prompt::kAfterHand, "for menu)", "Black Jack (\x1b[35mB\x1b[32m)et"},
    {Prompt::kNextWager, "Your wager Please ( 0 to exit)", ""},
    {Prompt::kPokerWager, "Place your bet;", ""},
    {Prompt::kPokerDraw, "tand Fat", ""},
    {Prompt::kPokerAfter, "eturn to Casino Floor", ""},
    {Prompt::kLotteryPlay, "Y/N ;", ""},
    {Prompt::kLotteryNumber, ";", "Number"},
};

std::string_view WithoutTrailingBlanks(std::string_view screen) {
  while (!screen.empty() &&
         (screen.back() == ' ' || screen.back() == '\r' || screen.back() == '\n'))
    screen.remove_suffix(1);
  return screen;
}

// The screen without what follows the last text on it: blanks, line ends and
// terminal sequences (ESC [ parameters, then a letter).
std::string_view WithoutTrailingControls(std::string_view screen) {
  for (;;) {
    screen = WithoutTrailingBlanks(screen);
    if (screen.empty()) return screen;
    const char last = screen.back();
    const size_t escape = screen.rfind('\x1b');
    if (escape == std::string_view::npos || !std::isalpha(static_cast<unsigned char>(last)))
      return screen;
    const std::string_view sequence = screen.substr(escape + 1);
    if (sequence.size() < 2 || sequence[0] != '[') return screen;
    const std::string_view parameters = sequence.substr(1, sequence.size() - 2);
    if (!std::all_of(parameters.begin(), parameters.end(), [](char c) {
          return std::isdigit(static_cast<unsigned char>(c)) || c == ';';
        }))
      return screen;
    screen = screen.substr(0, escape);
  }
}

std::string Key(char key) {
  return std::string(1, key);
}

}  // namespace

std::optional<Prompt> WaitingPrompt(std::string_view screen) {
  const std::string_view bare = WithoutTrailingControls(screen);
  const std::string_view exact = WithoutTrailingBlanks(screen);
  for (const PromptText& p : kPrompts) {
    const std::string_view shown = p.exact ? exact : bare;
    if (!shown.ends_with(p.tail)) continue;
    if (p.head.empty()) return p.prompt;
    const size_t tail = shown.size() - p.tail.size();
    const size_t head = shown.rfind(p.head, tail);
    if (head != std::string_view::npos && shown.find('\n', head) >= tail) return p.prompt;
  }
  return std::nullopt;
}

std::optional<int64_t> GoldShown(std::string_view screen) {
  size_t at = screen.rfind("You have");
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = screen.substr(at + 8);
  if (rest.starts_with("\x1b[1;32m")) rest.remove_prefix(7);
  bool negative = false;
  if (!rest.empty() && (rest[0] == ' ' || rest[0] == '-')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  if (rest.empty() || !std::isdigit(static_cast<unsigned char>(rest[0]))) return std::nullopt;
  int64_t gold = 0;
  for (size_t i = 0; i < rest.size() && std::isdigit(static_cast<unsigned char>(rest[i])); ++i)
    gold = gold * 10 + (rest[i] - '0');
  return negative ? -gold : gold;
}

CallerPlan RandomPlan(std::mt19937_64& random, int32_t maxBet) {
  CallerPlan plan;
  plan.maxBet = maxBet;
  std::vector<Game> games = {Game::kBank, Game::kBlackjack, Game::kPoker};
  std::shuffle(games.begin(), games.end(), random);
  const int count = std::uniform_int_distribution<int>(0, 3)(random);
  for (int i = 0; i < count; ++i)
    plan.activities.push_back({games[i], std::uniform_int_distribution<int>(1, 3)(random)});
  if (std::bernoulli_distribution(0.3)(random)) plan.activities.push_back({Game::kLottery, 1});
  return plan;
}

StormCaller::StormCaller(CallerPlan plan, uint64_t seed) : plan_(std::move(plan)), random_(seed) {}

bool StormCaller::Chance(double p) {
  return std::bernoulli_distribution(p)(random_);
}

int StormCaller::Between(int low, int high) {
  return std::uniform_int_distribution<int>(low, high)(random_);
}

// A wager the purse shown and the table limit allow, or 0 to leave the
// table: when none is wanted, when the purse is empty, or when the last
// wager was refused.
std::vector<int64_t> HandsShown(std::string_view screen) {
  // The text without its terminal sequences (ESC [ ... final byte).
  std::string text;
  for (size_t i = 0; i < screen.size(); ++i) {
    if (screen[i] == '\x1b' && i + 1 < screen.size() && screen[i + 1] == '[') {
      i += 2;
      while (i < screen.size() && !(screen[i] >= '@' && screen[i] <= '~')) ++i;
      continue;
    }
    text += screen[i];
  }
  struct Result {
    std::string_view head;
    int sign;  // 0: no amount follows
  };
  const Result results[] = {{"You win ", 1},
                            {"You loose ", -1},
                            {"No winner this hand!", 0},
                            {"You break even this hand", 0}};
  std::vector<int64_t> hands;
  size_t at = 0;
  for (;;) {
    size_t next = std::string::npos;
    const Result* found = nullptr;
    for (const Result& r : results) {
      const size_t where = text.find(r.head, at);
      if (where < next) {
        next = where;
        found = &r;
      }
    }
    if (found == nullptr) break;
    at = next + found->head.size();
    if (found->sign == 0) {
      hands.push_back(0);
      continue;
    }
    size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    if (end == at || text.compare(end, 5, " Gold") != 0) continue;
    if (text.compare(end, 11, " Gold Coins") == 0) continue;  // the lottery's prize
    hands.push_back(found->sign * std::stoll(text.substr(at, end - at)));
    at = end;
  }
  return hands;
}

std::string StormCaller::Wager(std::string_view screen, bool wanted) {
  const std::optional<int64_t> gold = GoldShown(screen);
  if (!wanted || !gold || *gold <= 0 || wagerAsks_ > 1) return "0\r";
  if (Chance(0.05)) {
    wagers_.push_back(*gold);
    return "M\r";
  }
  int64_t most = std::min<int64_t>(*gold, kLargestWager);
  if (plan_.maxBet > 0) most = std::min<int64_t>(most, plan_.maxBet);
  const int wager = Between(1, static_cast<int>(most));
  wagers_.push_back(wager);
  return std::to_string(wager) + "\r";
}

std::string StormCaller::FloorKey() {
  if (Chance(0.08)) return Key(Chance(0.5) ? '?' : 'J');
  if (next_ >= plan_.activities.size()) return Key(Chance(0.5) ? 'Q' : 'R');
  const Game game = plan_.activities[next_++].game;
  rounds_ = 0;
  wagerAsks_ = 0;
  switch (game) {
    case Game::kBank:
      return "V";
    case Game::kBlackjack:
      return "B";
    case Game::kPoker:
      return "D";
    case Game::kLottery:
      return "L";
  }
  return "Q";
}

std::optional<StormCaller::Answer> StormCaller::AnswerScreen(std::string_view screen) {
  const std::optional<Prompt> prompt = WaitingPrompt(screen);
  if (!prompt || answers_ >= kMostAnswers) return std::nullopt;
  ++answers_;
  // The activity the caller last went to from the floor, and whether it
  // wants more rounds of it.
  const Activity* current = next_ > 0 ? &plan_.activities[next_ - 1] : nullptr;
  auto wants = [&](Game game) {
    return current != nullptr && current->game == game && rounds_ < current->rounds;
  };
  std::string keys;
  switch (*prompt) {
    case Prompt::kHostMenu:
      if (inCasino_) {
        keys = "q";
        leftTheHost_ = true;
      } else {
        keys = "1";
        inCasino_ = true;
      }
      break;
    case Prompt::kTitle:
    case Prompt::kPressKey:
      keys = " ";
      break;
    case Prompt::kFloor:
      keys = FloorKey();
      break;
    case Prompt::kBank:
      if (wants(Game::kBank)) {
        ++rounds_;
        keys = Key(Chance(0.5) ? 'D' : 'W');
      } else {
        keys = Key(Chance(0.5) ? 'R' : 'Q');
      }
      break;
    case Prompt::kAmount:
      if (Chance(0.2)) {
        keys = "1\r";  // all of it
      } else if (Chance(0.1)) {
        keys = "none\r";
      } else {
        keys = std::to_string(Between(2, 3000)) + "\r";
      }
      break;
    case Prompt::kBlackjackMenu:
      keys = Key(wants(Game::kBlackjack) ? (Chance(0.1) ? '?' : 'B') : 'L');
      break;
    case Prompt::kFirstWager:
    case Prompt::kNextWager:
      ++wagerAsks_;
      keys = Wager(screen, wants(Game::kBlackjack));
      break;
    case Prompt::kHitStand:
      wagerAsks_ = 0;
      keys = Key(Chance(0.35) ? 'H' : 'S');
      break;
    case Prompt::kAfterHand:
      ++rounds_;
      keys = Key(wants(Game::kBlackjack) ? 'B' : 'L');
      break;
    case Prompt::kPokerWager:
      ++wagerAsks_;
      keys = Wager(screen, wants(Game::kPoker));
      break;
    case Prompt::kPokerDraw:
      wagerAsks_ = 0;
      keys = Key(Chance(0.45) ? static_cast<char>('0' + Between(1, 5)) : (Chance(0.5) ? 'D' : 'S'));
      break;
    case Prompt::kPokerAfter:
      ++rounds_;
      keys = Key(wants(Game::kPoker) ? 'N' : 'R');
      break;
    case Prompt::kLotteryPlay:
      picks_.clear();
      keys = Key(Chance(0.85) ? 'Y' : 'N');
      break;
    case Prompt::kLotteryNumber: {
      // Now and then a number picked already, which is refused and asked again.
      if (!picks_.empty() && Chance(0.1)) {
        keys = std::to_string(picks_[Between(0, static_cast<int>(picks_.size()) - 1)]) + "\r";
        break;
      }
      int number;
      do number = Between(1, 45);
      while (std::find(picks_.begin(), picks_.end(), number) != picks_.end());
      picks_.push_back(number);
      keys = std::to_string(number) + "\r";
      break;
    }
  }
  return Answer{*prompt, keys};
}
