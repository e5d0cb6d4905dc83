/*
 * Runs ParseNumber over two tables, one of texts it must accept with their values and one of texts
 * it must refuse, with the 32-bit limits tried from both sides.
 */
#include "core/whole_number.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(NumberTest, Valid) {
  const std::pair<const char*, int32_t> cases[] = {
      {"20", 20},       {"+20", 20},   {"-1", -1},          {"$14", 20},
      {"$ff", 255},     {"$FF", 255},  {"-$10", -16},       {"   7", 7},
      {"007", 7},       {"2147483647", 2147483647},         {"-2147483648", INT32_MIN},
      {"$7FFFFFFF", 2147483647},
  };
  for (auto& [text, want] : cases) {
    // No case expects 12345, so a call that returns true without setting v fails the comparison.
    int32_t v = 12345;
    EXPECT_TRUE(ParseNumber(text, &v)) << text;
    EXPECT_EQ(v, want) << text;
  }
}

TEST(NumberTest, NotANumber) {
  for (const char* text : {"", " ", "20 ", "20;", "x", "+", "-", "$", "$g", "2 0", "\t5", "2147483648",
                           "-2147483649", "$80000000", "+-1", "1e3", "99999999999999999999"}) {
    int32_t v = 0;
    EXPECT_FALSE(ParseNumber(text, &v)) << '"' << text << '"';
  }
}

}  // namespace
}  // namespace vortane
