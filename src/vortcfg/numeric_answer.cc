// Numeric answers.
#include "vortcfg/numeric_answer.h"

#include "core/whole_number.h"

namespace vortane {
namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

NumericAnswer ReadNumericAnswer(const std::string& answer, int32_t* value) {
  size_t start = 0;
  while (start < answer.size() && IsBlank(answer[start])) ++start;
  if (start == answer.size()) return NumericAnswer::kEmpty;
  size_t end = start;
  while (end < answer.size() && !IsBlank(answer[end])) ++end;
  int32_t v = 0;
  if (!ParseNumber(answer.substr(start, end - start), &v)) return NumericAnswer::kNotNumber;
  *value = v;
  return NumericAnswer::kNumber;
}

}  // namespace vortane
