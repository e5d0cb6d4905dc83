// Text helpers.
#include "core/text.h"

namespace vortane {
namespace {

// Digits, tabs and bytes above 126 are outside the set, so a letter after one of them is made
// small: "2ND" becomes "2nd".
bool InWordBreakSet(unsigned char c) {
  return c == ' ' || (c >= 33 && c <= 47) || (c >= 58 && c <= 64) || (c >= 91 && c <= 96) ||
         (c >= 123 && c <= 126);
}

char UpperChar(char ch) { return (ch >= 'a' && ch <= 'z') ? static_cast<char>(ch - 32) : ch; }

}  // namespace

std::string TrimLeft(std::string text) {
  size_t n = 0;
  while (n < text.size() && text[n] == ' ') ++n;
  text.erase(0, n);
  return text;
}

std::string TrimRight(std::string text) {
  size_t n = text.size();
  while (n > 0 && text[n - 1] == ' ') --n;
  text.resize(n);
  return text;
}

std::string UpperCase(std::string text) {
  for (char& c : text) c = UpperChar(c);
  return text;
}

char LowerChar(char ch) { return (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch + 32) : ch; }

std::string ProperCase(std::string text) {
  bool capitalise = true;
  for (char& c : text) {
    c = capitalise ? UpperChar(c) : LowerChar(c);
    // Case conversion changes only letters, none of which is in the set, so testing the converted
    // character is as good as testing the original.
    capitalise = InWordBreakSet(static_cast<unsigned char>(c));
  }
  return text;
}

SplitResult SplitAround(const std::string& source, const std::string& pattern) {
  SplitResult r;
  // find would report an empty pattern at position 0; here it counts as not found.
  if (source.empty() || pattern.empty()) return r;
  size_t p = source.find(pattern);
  if (p == std::string::npos) return r;
  r.before = source.substr(0, p);
  // A pattern at the very end is fine: for "abc=" p is 3, and substr(4) on four characters gives
  // an empty text.
  r.after = source.substr(p + pattern.size());
  r.found = true;
  return r;
}

}  // namespace vortane
