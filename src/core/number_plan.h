// The North-American numbering plan that the canonical number (AAA)EEE-NNNN
// stands for: an area code and an exchange are three digits, the first of
// them 2 to 9. Shared by the number check, the configuration reader (the
// AREA setting) and vortcfg (its area code question).
#pragma once

#include <string_view>

namespace vortane {

// True for three digits whose first is 2 to 9 ("514", "212"); false for any
// other text ("051", "(41", "51", "5145").
bool IsPlanCode(std::string_view code);

}  // namespace vortane
