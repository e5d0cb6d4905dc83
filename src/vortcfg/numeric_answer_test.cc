#include "vortcfg/numeric_answer.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(VortcfgNumericAnswer, Cases) {
  struct Case {
    const char* answer;
    NumericAnswer kind;
    int32_t value;
  } cases[] = {
      {"", NumericAnswer::kEmpty, 0},
      {"   ", NumericAnswer::kEmpty, 0},
      {" \t ", NumericAnswer::kEmpty, 0},
      {"20", NumericAnswer::kNumber, 20},
      {"  20", NumericAnswer::kNumber, 20},
      {"\t20", NumericAnswer::kNumber, 20},
      {"20 seconds", NumericAnswer::kNumber, 20},
      {"20\tx", NumericAnswer::kNumber, 20},
      {"20 ", NumericAnswer::kNumber, 20},
      {"+20", NumericAnswer::kNumber, 20},
      {"$1e", NumericAnswer::kNumber, 30},
      {"-1", NumericAnswer::kNumber, -1},
      {"300", NumericAnswer::kNumber, 300},
      {"20x", NumericAnswer::kNotNumber, 0},
      {"x 20", NumericAnswer::kNotNumber, 0},
      {"2,5", NumericAnswer::kNotNumber, 0},
      {"$", NumericAnswer::kNotNumber, 0},
      {"-", NumericAnswer::kNotNumber, 0},
      {"99999999999", NumericAnswer::kNotNumber, 0},
  };
  for (const Case& c : cases) {
    int32_t v = 0;
    EXPECT_EQ(ReadNumericAnswer(c.answer, &v), c.kind) << c.answer;
    if (c.kind == NumericAnswer::kNumber) {
      EXPECT_EQ(v, c.value) << c.answer;
    }
  }
}

}  // namespace
}  // namespace vortane
