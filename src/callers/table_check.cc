// Lines of the operator's tables that can never act.
#include "callers/table_check.h"

#include "callers/translate.h"

namespace vortane {
namespace {

// The two shapes a screened number is seen in: as stored, and as CALLXLAT.TXT
// reads it. "N" is a digit 2 to 9 (the first of an area code or an exchange),
// "X" any digit; every other character stands for itself. The stored shape
// is the rule of IsWellFormedNumber written as a pattern.
constexpr const char* kStoredShape = "(NXX)NXX-XXXX";
constexpr const char* kLongDistanceShape = "1-NXX-NXX-XXXX";

bool FitsPlace(char c, char place) {
  if (place == 'N') return c >= '2' && c <= '9';
  if (place == 'X') return c >= '0' && c <= '9';
  return c == place;
}

// Whether `text`, with "#" standing for any character where `hash_is_any`,
// fits `shape` from position `at` on.
bool FitsAt(const std::string& text, const std::string& shape, size_t at, bool hash_is_any) {
  if (at + text.size() > shape.size()) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    if (hash_is_any && text[i] == '#') continue;
    if (!FitsPlace(text[i], shape[at + i])) return false;
  }
  return true;
}

std::string Quoted(const std::string& s) { return "\"" + s + "\""; }

}  // namespace

std::string BadNumberLineFault(const std::string& line) {
  if (line.empty()) return {};
  const std::string shape = kStoredShape;
  if (line.find('#') != std::string::npos) {
    if (line.size() == shape.size() && FitsAt(line, shape, 0, true)) return {};
    return "the pattern covers no number (AAA)EEE-NNNN (13 characters, a # for any one), so it never matches: " +
           Quoted(line);
  }
  for (size_t at = 0; at + line.size() <= shape.size(); ++at) {
    if (FitsAt(line, shape, at, false)) return {};
  }
  return "no number (AAA)EEE-NNNN contains this line, so it never matches: " + Quoted(line);
}

std::string XlatLineFault(XlatRuleCheck* check, int number, const std::string& line) {
  const std::string prefix(XlatRulePrefix(line));
  if (prefix.empty()) return {};
  if (!FitsAt(prefix, kLongDistanceShape, 0, false)) {
    return "the prefix " + Quoted(prefix) + " begins no number written 1-AAA-EEE-NNNN, so the rule never applies";
  }
  for (const XlatRuleCheck::Rule& rule : check->earlier) {
    if (prefix.starts_with(rule.prefix)) {
      return "the rule never applies: line " + std::to_string(rule.line) + " (prefix " + Quoted(rule.prefix) +
             ") comes first for every number it would take";
    }
  }
  check->earlier.push_back({number, prefix});
  return {};
}

std::string TranslatLineFault(const std::string& line) {
  if (line.empty() || line.find(' ') != std::string::npos) return {};
  return "no blank between the stored form and the dial form, so the line is ignored: " + Quoted(line);
}

}  // namespace vortane
