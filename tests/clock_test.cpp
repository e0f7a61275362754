// The time texts and the game clock.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "clock/game_clock.h"
#include "clock/time_text.h"

namespace fifteen {
namespace {

TEST(Decimal, WritesEveryNumberAsTheLibraryDoes) {
  // Zero, one digit, each power of ten and the one before it, and both ends of int.
  for (const int n : {0, 1, 9, 10, 15, 99, 100, 999, 1000, 65535, -1, -10, -99, INT_MAX, INT_MIN}) {
    EXPECT_EQ(Decimal(n), std::to_string(n));
  }
}

// Each row gives one time in both forms. With zero minutes the words form writes only the seconds
// part, which brings its own leading space, so 0:01 gives " 1 секунда" and 0:00 gives nothing.
// Minutes and seconds take their endings separately: 21:22 pairs "минута" with "секунды".
TEST(FormatTime, BothFormsOfEveryKindOfTime) {
  struct Case {
    std::uint8_t minutes, seconds;
    const char* words;
    const char* clock;
  };
  const Case cases[] = {
      {0, 0, "", "00:00"},
      {0, 1, " 1 секунда", "00:01"},
      {0, 40, " 40 секунд", "00:40"},
      {1, 0, "1 минута", "01:00"},
      {1, 1, "1 минута 1 секунда", "01:01"},
      {2, 5, "2 минуты 5 секунд", "02:05"},
      {9, 59, "9 минут 59 секунд", "09:59"},
      {11, 11, "11 минут 11 секунд", "11:11"},
      {12, 3, "12 минут 3 секунды", "12:03"},
      {15, 0, "15 минут", "15:00"},
      {21, 22, "21 минута 22 секунды", "21:22"},
      {99, 59, "99 минут 59 секунд", "99:59"},
  };
  for (const Case& c : cases) {
    // Braces turn the std::uint8_t values into int, since a stream would print them as characters.
    SCOPED_TRACE(testing::Message() << int{c.minutes} << ":" << int{c.seconds});
    // Must start empty, because at zero minutes the words form appends to its target. The clock
    // form below starts from "junk" to show that it overwrites.
    std::string words;
    FormatTime(c.minutes, c.seconds, kWordsForm, words);
    EXPECT_EQ(words, c.words);
    std::string clock = "junk";
    FormatTime(c.minutes, c.seconds, kClockForm, clock);
    EXPECT_EQ(clock, c.clock);
  }
}

// The three calls cover append, no change and replace: 0:07 adds to the text, 0:00 adds nothing,
// and 3:00 discards "old" because a minutes part starts the text afresh.
TEST(FormatTime, WordsFormWithoutMinutesKeepsWhatTheTargetHeld) {
  std::string target = "Время игры";
  FormatTime(0, 7, kWordsForm, target);
  EXPECT_EQ(target, "Время игры 7 секунд");
  target = "old";
  FormatTime(0, 0, kWordsForm, target);
  EXPECT_EQ(target, "old");
  FormatTime(3, 0, kWordsForm, target);
  EXPECT_EQ(target, "3 минуты");
}

TEST(FormatTime, OtherSelectorsLeaveTheTargetAlone) {
  for (std::uint8_t form : {std::uint8_t{2}, std::uint8_t{255}}) {
    std::string target = "kept";
    FormatTime(5, 5, form, target);
    EXPECT_EQ(target, "kept");
  }
}

TEST(PluralEnding, TeensAreNotReducedOthersByTheirLastDigit) {
  struct Case {
    unsigned n;
    const char* ending;
  };
  const Case cases[] = {{0, ""},   {1, "а"},   {2, "ы"},  {4, "ы"},  {5, ""},   {10, ""},
                        {11, ""},  {12, ""},   {14, ""},  {19, ""},  {20, ""},  {21, "а"},
                        {22, "ы"}, {25, ""},   {30, ""},  {31, "а"}, {44, "ы"}, {51, "а"},
                        {59, ""},  {111, "а"}, {112, "ы"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    // A non-empty start proves that the ending is assigned even when it is the empty one, as for 5
    // or 11.
    std::string ending = "x";
    PluralEnding(c.n, ending);
    EXPECT_EQ(ending, c.ending);
  }
}

TEST(GameClock, CountsTicksAsSecondsUpToTheLimit) {
  struct Step {
    int ticks;  // since the game began
    const char* words;
    const char* clock;
    bool limit;
  };
  // Tick counts are totals and must ascend, because the loop below only adds the difference: going
  // from 59 to 60 is one more CountSecond.
  const Step steps[] = {
      {1, " 1 секунда", "00:01", false},
      {59, " 59 секунд", "00:59", false},
      {60, "1 минута", "01:00", false},
      {61, "1 минута 1 секунда", "01:01", false},
      {899, "14 минут 59 секунд", "14:59", false},
      {900, "15 минут", "15:00", true},
  };
  GameClock clock;
  // Stale values make the reset observable: leftover minutes would show up in the words after the
  // first tick, which must read " 1 секунда".
  clock.Minutes = 3;  // left from the game before
  clock.ProgressBar1.Position = 40;
  clock.SetLimit(15 * 60);
  clock.ResetTime();
  EXPECT_EQ(clock.ProgressBar1.Position, 0);
  EXPECT_TRUE(clock.ProgressBar1.Enabled);
  EXPECT_EQ(clock.Timer2.Interval, kTickInterval);
  EXPECT_FALSE(clock.Timer2.Enabled) << "the game starts the timer";
  int done = 0;
  for (const Step& s : steps) {
    SCOPED_TRACE(s.ticks);
    for (; done < s.ticks; ++done) {
      clock.CountSecond();
    }
    // The bar holds the total of ticks, not the seconds within the minute: 61 here while the words
    // say one minute and one second.
    EXPECT_EQ(clock.ProgressBar1.Position, s.ticks);
    EXPECT_EQ(clock.Words(), s.words);
    std::string pending = "old time";
    clock.WriteClockForm(pending);
    EXPECT_EQ(pending, s.clock);
    EXPECT_EQ(clock.LimitReached(), s.limit);
  }
}

// Position and maximum are both 0, so the limit holds before any tick. The tick would step to 1,
// past the maximum, and the bar returns to 0, which still equals the limit. The elapsed time is
// kept apart from the bar, so the words still show one second.
TEST(GameClock, ALimitOfNoSecondsIsReachedOnTheFirstTick) {
  GameClock clock;
  clock.SetLimit(0);
  EXPECT_TRUE(clock.LimitReached()) << "the game judges it only after a tick";
  clock.CountSecond();
  EXPECT_EQ(clock.ProgressBar1.Position, 0) << "a step past the maximum starts over";
  EXPECT_TRUE(clock.LimitReached());
  EXPECT_EQ(clock.Words(), " 1 секунда");
}

}  // namespace
}  // namespace fifteen
