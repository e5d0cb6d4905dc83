/*
 * Pins down the text helpers with literal inputs and the clock helpers with a clock that the test
 * moves by hand. That clock is installed for the process, so the test that sets it also takes it
 * out.
 */
#include "console/helpers.h"

#include <gtest/gtest.h>

#include <cstring>

#include "sim/virtual_clock.h"

namespace vortane {
namespace {

TEST(HelpersTest, Trim) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimLeft(""), "");
  // Only the blank is a blank: tabs and NULs stay.
  EXPECT_EQ(TrimLeft("\t x"), "\t x");
  // The explicit length 3 keeps the NUL in the string; as the last character it shields the blank
  // before it from trimming.
  EXPECT_EQ(TrimRight(std::string("x \0", 3)), std::string("x \0", 3));
}

TEST(HelpersTest, CaseConversionIsAsciiOnly) {
  EXPECT_EQ(UpperCase("abz AZ 09 \x81\x82"), "ABZ AZ 09 \x81\x82");
  EXPECT_EQ(LowerChar('A'), 'a');
  EXPECT_EQ(LowerChar('Z'), 'z');
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar('\x8E'), '\x8E');
}

TEST(HelpersTest, ProperCase) {
  // Digits and bytes above 7Fh do not start a new word: "2ND" gives "2nd", and the letters behind
  // \x8E become small.
  const std::pair<const char*, const char*> cases[] = {
      {"HELLO WORLD", "Hello World"},
      {"ABC-DEF.GHI", "Abc-Def.Ghi"},
      {"2ND FLOOR", "2nd Floor"},
      {"lastuser.bbs", "Lastuser.Bbs"},
      {"C:\\BBS\\USER.BBS", "C:\\Bbs\\User.Bbs"},
      {"ROCK'N-ROLL", "Rock'N-Roll"},
      {"A_B", "A_B"},
      {"X1Y", "X1y"},
      {" jOHN", " John"},
      {"A\tBC", "A\tbc"},
      {"\x8E\x41" "B", "\x8E" "ab"},
      {"a{b~c`d", "A{B~C`D"},
  };
  for (auto& [in, want] : cases) EXPECT_EQ(ProperCase(in), want) << in;
}

TEST(HelpersTest, SplitAround) {
  SplitResult r = SplitAround("a=b=c", "=");
  EXPECT_EQ(r.before, "a");
  EXPECT_EQ(r.after, "b=c");
  EXPECT_TRUE(r.found);
  // Without a match both parts are empty; the source is not handed back in `before`.
  r = SplitAround("a=b=c", "x");
  EXPECT_EQ(r.before, "");
  EXPECT_EQ(r.after, "");
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(SplitAround("", "=").found);
  // An empty pattern counts as not found, not as a match at the start.
  EXPECT_FALSE(SplitAround("abc", "").found);
  r = SplitAround("=abc", "=");
  EXPECT_EQ(r.before, "");
  EXPECT_EQ(r.after, "abc");
  r = SplitAround("abc=", "=");
  EXPECT_EQ(r.before, "abc");
  EXPECT_EQ(r.after, "");
  EXPECT_TRUE(r.found);
}

TEST(HelpersTest, FieldLength) {
  char field[15];
  // A full field has no NUL, so the length has to come from the field's width.
  memset(field, 'x', sizeof field);
  EXPECT_EQ(FieldLength(field), 15);
  field[14] = '\0';
  EXPECT_EQ(FieldLength(field), 14);
  field[0] = '\0';
  EXPECT_EQ(FieldLength(field), 0);
}

TEST(HelpersTest, SecondsOfDay) {
  // 18 * 3600 + 59 * 60 + 59 = 68399.
  VirtualClock clock(DosDateTime{1991, 3, 5, 18, 59, 59});
  SetClock(&clock);
  EXPECT_EQ(SecondsOfDay(), 68399u);
  clock.Delay(1000);
  EXPECT_EQ(SecondsOfDay(), 68400u);
  clock.Set(DosDateTime{1991, 3, 5, 23, 59, 59});
  EXPECT_EQ(SecondsOfDay(), 86399u);
  clock.Delay(1000);
  EXPECT_EQ(SecondsOfDay(), 0u);
  EXPECT_EQ(clock.Now().day, 6);
  // `clock` is local, so it is taken out before it goes out of scope.
  SetClock(nullptr);
  // Past midnight the difference is corrected by 86400: 21 - 86390 + 86400 = 31.
  EXPECT_EQ(ElapsedSeconds(86390, 21), 31);
  EXPECT_EQ(ElapsedSeconds(100, 130), 30);
}

}  // namespace
}  // namespace vortane
