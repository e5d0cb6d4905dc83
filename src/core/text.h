// Small text helpers shared by the programs: trimming blanks, ASCII case
// conversion, proper-casing names for messages, and splitting a text around a
// pattern. Texts are single-byte (code page 437); case conversion is ASCII only.
#pragma once

#include <string>

namespace vortane {

std::string TrimLeft(std::string text);
std::string TrimRight(std::string text);
std::string UpperCase(std::string text);
char LowerChar(char ch);
// First letter of each word in capitals, the others small. A word starts after
// a blank or an ASCII punctuation character.
std::string ProperCase(std::string text);

struct SplitResult {
  std::string before;
  std::string after;
  bool found = false;
};
// Splits `source` around the first occurrence of `pattern`.
SplitResult SplitAround(const std::string& source, const std::string& pattern);

}  // namespace vortane
