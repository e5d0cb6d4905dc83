// Key masks and key digits.
#include "vortcfg/key_digits.h"

namespace vortane {

std::string KeyDigits(uint8_t mask) {
  std::string digits;
  for (int key = 8; key >= 1; --key)
    if (mask & (1u << (key - 1))) digits.push_back(static_cast<char>('0' + key));
  return digits;
}

uint8_t KeyMaskFromAnswer(const std::string& answer) {
  unsigned mask = 0;
  for (char c : answer)
    if (c >= '1' && c <= '8') mask |= 1u << (c - '1');
  return static_cast<uint8_t>(mask);
}

}  // namespace vortane
