/*
 * Checks both sides of the plan code rule, printing the text at fault when a case fails.
 */
#include "core/number_plan.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(NumberPlanTest, ThreeDigitsTheFirstTwoToNine) {
  for (const char* code : {"200", "514", "999", "212"}) EXPECT_TRUE(IsPlanCode(code)) << code;
  for (const char* code : {"", "5", "51", "5145", "051", "151", "(41", "41)", "5 4", "51a", "A14", "+14"})
    EXPECT_FALSE(IsPlanCode(code)) << code;
  // The explicit length keeps the NUL, so the digit check rejects this text, not the size check.
  EXPECT_FALSE(IsPlanCode(std::string_view("5\0" "4", 3)));
}

}  // namespace
}  // namespace vortane
