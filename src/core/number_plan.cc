// Area codes and exchanges of the numbering plan.
#include "core/number_plan.h"

namespace vortane {

bool IsPlanCode(std::string_view code) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  return code.size() == 3 && code[0] >= '2' && code[0] <= '9' && digit(code[1]) && digit(code[2]);
}

}  // namespace vortane
