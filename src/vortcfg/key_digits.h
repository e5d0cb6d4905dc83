// The access keys as the operator sees them: a key mask (bit n-1 for key n,
// keys 1 to 8) shown as a row of key digits, and a typed row of digits turned
// back into a mask.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// The digit of every key whose bit is set, from key 8 down to key 1: the mask 5
// gives "31", 129 gives "81", 0 gives an empty text.
std::string KeyDigits(uint8_t mask);

// Each digit 1 to 8 in `answer` selects its key, once however often it is
// typed; every other character (0, 9, letters, blanks) is ignored.
uint8_t KeyMaskFromAnswer(const std::string& answer);

}  // namespace vortane
