#include "vortcfg/key_digits.h"

#include <gtest/gtest.h>

namespace vortane {
namespace {

TEST(VortcfgKeyDigits, MaskToDigitsFromKeyEightDown) {
  const std::pair<int, const char*> cases[] = {
      {0, ""}, {1, "1"}, {5, "31"}, {129, "81"}, {128, "8"}, {255, "87654321"},
  };
  for (auto& [mask, digits] : cases) EXPECT_EQ(KeyDigits(static_cast<uint8_t>(mask)), digits) << mask;
}

TEST(VortcfgKeyDigits, AnswerToMask) {
  const std::pair<const char*, int> cases[] = {
      {"13", 5},  {"31", 5},       {"313", 5},     {"19x", 1},        {"0", 0},
      {"", 0},    {"abc 9", 0},    {" 1 2\t", 3},  {"12345678", 255}, {"8", 128},
      {"88888", 128}, {"\x81" "2", 2},
  };
  for (auto& [answer, mask] : cases) EXPECT_EQ(KeyMaskFromAnswer(answer), mask) << answer;
}

TEST(VortcfgKeyDigits, EveryMaskSurvivesTheDigits) {
  // An empty answer turns the shown digits back into a mask: it must be the same.
  for (int mask = 0; mask < 256; ++mask)
    EXPECT_EQ(KeyMaskFromAnswer(KeyDigits(static_cast<uint8_t>(mask))), mask);
}

}  // namespace
}  // namespace vortane
