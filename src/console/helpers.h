// Small text and clock helpers shared by both programs: trimming blanks, ASCII
// case conversion, proper-casing names for messages, splitting a text around a
// pattern, the length of a fixed 15-character field, and the time of day in
// seconds. Texts are single-byte (code page 437); case conversion is ASCII only.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// Width of a fixed phone-number field.
constexpr int kFieldWidth = 15;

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

// Characters of a fixed field before its first NUL, or 15 when it holds none.
int FieldLength(const char* field);

// Seconds since midnight on the program's clock, 0 to 86399.
uint32_t SecondsOfDay();

// Seconds from `start` to `now`, two readings of SecondsOfDay, corrected by a
// day when midnight has passed in between.
int32_t ElapsedSeconds(uint32_t start, uint32_t now);

// "TRUE" or "FALSE", as the trace writes truth values.
const char* TruthText(bool value);

}  // namespace vortane
