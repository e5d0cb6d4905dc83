/*
 * Exercises the text helpers with literal inputs and expected results, mostly at their edges:
 * empty and all-blank texts, bytes outside ASCII, and patterns at either end of the source or
 * absent from it. The helpers keep no state, so the tests can run in any order.
 */
#include "core/text.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(TextTest, Trim) {
  EXPECT_EQ(TrimLeft("  a b  "), "a b  ");
  EXPECT_EQ(TrimRight("  a b  "), "  a b");
  EXPECT_EQ(TrimLeft("   "), "");
  EXPECT_EQ(TrimRight("   "), "");
  EXPECT_EQ(TrimLeft(""), "");
  // Only the blank is a blank: tabs and NULs stay.
  EXPECT_EQ(TrimLeft("\t x"), "\t x");
  // The length of 3 keeps the final NUL in the text, and that NUL shields the blank before it from
  // trimming.
  EXPECT_EQ(TrimRight(std::string("x \0", 3)), std::string("x \0", 3));
}

TEST(TextTest, CaseConversionIsAsciiOnly) {
  EXPECT_EQ(UpperCase("abz AZ 09 \x81\x82"), "ABZ AZ 09 \x81\x82");
  EXPECT_EQ(LowerChar('A'), 'a');
  EXPECT_EQ(LowerChar('Z'), 'z');
  EXPECT_EQ(LowerChar('['), '[');
  EXPECT_EQ(LowerChar('\x8E'), '\x8E');
}

TEST(TextTest, ProperCase) {
  // The literal with \x8E is split before its B because a hex escape would otherwise take the B as
  // another digit.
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

TEST(TextTest, SplitAround) {
  SplitResult r = SplitAround("a=b=c", "=");
  EXPECT_EQ(r.before, "a");
  EXPECT_EQ(r.after, "b=c");
  EXPECT_TRUE(r.found);
  // Assigning over the earlier result shows that a miss returns both halves empty rather than the
  // source in one of them.
  r = SplitAround("a=b=c", "x");
  EXPECT_EQ(r.before, "");
  EXPECT_EQ(r.after, "");
  EXPECT_FALSE(r.found);
  EXPECT_FALSE(SplitAround("", "=").found);
  EXPECT_FALSE(SplitAround("abc", "").found);
  r = SplitAround("=abc", "=");
  EXPECT_EQ(r.before, "");
  EXPECT_EQ(r.after, "abc");
  r = SplitAround("abc=", "=");
  EXPECT_EQ(r.before, "abc");
  EXPECT_EQ(r.after, "");
  EXPECT_TRUE(r.found);
}

}  // namespace
}  // namespace vortane
