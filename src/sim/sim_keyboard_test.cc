/*
 * Checks scheduled keystrokes on a virtual clock, polled key by key and read as whole lines, down
 * to the time at which they turn up.
 */
#include "sim/sim_keyboard.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(SimKeyboardTest, KeysComeAtTheirMoments) {
  VirtualClock clock;
  SimKeyboard kb(clock);
  // Given out of time order on purpose: this key must still be read after the two set for 500.
  kb.TypeAt(2000, "a");
  // The explicit length keeps the leading NUL, which would otherwise end the literal and leave
  // nothing to type.
  kb.TypeAt(500, std::string_view("\0x", 2));
  std::string seen;
  std::vector<int64_t> times;
  while (clock.ElapsedMs() < 5000) {
    while (kb.KeyPressed()) {
      seen.push_back(static_cast<char>(kb.ReadKey()));
      times.push_back(clock.ElapsedMs());
    }
    clock.Idle(10);
  }
  // A function key reads as 0.
  EXPECT_EQ(seen, std::string("\0xa", 3));
  EXPECT_EQ(times, (std::vector<int64_t>{500, 500, 2000}));
  EXPECT_EQ(kb.ReadKey(), 0);
  EXPECT_FALSE(kb.more_scheduled());
}

TEST(SimKeyboardTest, ReadLineWaitsForScheduledKeysOnTheClock) {
  VirtualClock clock;
  SimKeyboard kb(clock);
  kb.TypeAt(0, "ab");
  // The CR ends "abc", and the LF behind it must not count as an empty line, since the next read
  // expects "d".
  kb.TypeAt(3000, "c\r\nd\n");
  kb.TypeAt(9000, "\rtail");
  std::string line;
  ASSERT_TRUE(kb.ReadLine(&line));
  EXPECT_EQ(line, "abc");
  EXPECT_EQ(clock.ElapsedMs(), 3000);
  ASSERT_TRUE(kb.ReadLine(&line));
  EXPECT_EQ(line, "d");
  ASSERT_TRUE(kb.ReadLine(&line));
  // The CR at 9000 has no text before it, so it gives an empty line and still counts as a
  // successful read.
  EXPECT_EQ(line, "");
  EXPECT_EQ(clock.ElapsedMs(), 9000);
  // Nothing more will come: the rest is the last line, then the end of input.
  ASSERT_TRUE(kb.ReadLine(&line));
  EXPECT_EQ(line, "tail");
  EXPECT_FALSE(kb.ReadLine(&line));
  EXPECT_EQ(clock.ElapsedMs(), 9000);
}

TEST(SimKeyboardTest, NothingScheduledIsTheEndOfInput) {
  VirtualClock clock;
  SimKeyboard kb(clock);
  std::string line = "x";
  EXPECT_FALSE(kb.ReadLine(&line));
  EXPECT_FALSE(kb.KeyPressed());
  EXPECT_EQ(clock.ElapsedMs(), 0);
}

}  // namespace
}  // namespace vortane
