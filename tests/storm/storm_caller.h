// The scripted caller of a storm visit. It reads what the caller's screen has
// shown since its last answer, recognises the prompt the programs now wait at
// and answers it as the visit's plan says: into the casino from the host's
// list, through the entrance, then the plan's games in order, then back out
// of the casino and the host. It answers from what the screen says (the gold
// a wager prompt shows, a refusal, the too-tired screen), so it never types
// into a prompt it did not see, whatever a fault has done to the visit.
#pragma once

#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <vector>

// The prompts of the host and the casino a caller is asked at.
enum class Prompt {
  kHostMenu,       // the host's list of other places
  kPressKey,       // the entrance, a refusal, the too-tired and broke-the-bank screens
  kTitle,          // "Smash a key"
  kFloor,          // the casino floor's command
  kBank,           // the bank's command
  kAmount,         // a deposit or withdrawal
  kBlackjackMenu,  // the Blackjack entrance's command
  kFirstWager,     // the first Blackjack wager
  kHitStand,
  kAfterHand,  // Blackjack: bet again or leave
  kNextWager,  // a later Blackjack wager
  kPokerWager,
  kPokerDraw,   // discards, draw or stand
  kPokerAfter,  // Draw Poker: a new hand or back to the floor
  kLotteryPlay,
  kLotteryNumber,
};

// The prompt the screen ends with: its text followed by nothing but blanks,
// line ends and terminal sequences (the field of an input line, colours).
std::optional<Prompt> WaitingPrompt(std::string_view screen);

// The gold the screen last showed as "You have N": the wager prompts say it.
std::optional<int64_t> GoldShown(std::string_view screen);

// The net of each Blackjack and Draw Poker hand whose result the screen
// shows, in order ("You win 48 Gold", "You loose 48 Gold", a push, an even
// hand); the lottery's prize is no hand.
std::vector<int64_t> HandsShown(std::string_view screen);

enum class Game { kBank, kBlackjack, kPoker, kLottery };

// One stop of the plan: the game and how many hands (or bank transactions)
// the caller means to play there.
struct Activity {
  Game game;
  int rounds;
};

struct CallerPlan {
  // In the order they are played. The lottery, when planned, is the last,
  // so a ticket never counts in a later hand's sessionNet (the test's ledger
  // relies on that).
  std::vector<Activity> activities;
  int32_t maxBet = 0;  // the table limit for the character, 0 for none
};

// A plan of zero to three games and maybe the lottery.
CallerPlan RandomPlan(std::mt19937_64& random, int32_t maxBet);

class StormCaller {
 public:
  StormCaller(CallerPlan plan, uint64_t seed);

  struct Answer {
    Prompt prompt;
    std::string keys;
  };
  // The answer to the prompt the screen ends with; nothing when it ends
  // with none.
  std::optional<Answer> AnswerScreen(std::string_view screen);

  bool leftTheHost() const { return leftTheHost_; }
  int answers() const { return answers_; }
  // Each wager the caller typed at a wager prompt, in order: the amount, or
  // for the table's maximum ("M") the gold the prompt showed, its most.
  const std::vector<int64_t>& wagers() const { return wagers_; }

 private:
  std::string Wager(std::string_view screen, bool wanted);
  std::string FloorKey();
  bool Chance(double p);
  int Between(int low, int high);

  CallerPlan plan_;
  std::mt19937_64 random_;
  size_t next_ = 0;         // the next activity to go to from the floor
  int rounds_ = 0;          // hands or transactions done at the current one
  int wagerAsks_ = 0;       // wager prompts since the last hand: a second one was a refusal
  std::vector<int> picks_;  // the lottery numbers chosen so far
  bool inCasino_ = false;
  bool leftTheHost_ = false;
  int answers_ = 0;
  std::vector<int64_t> wagers_;
};
