// The well-formed test and the rebuilding of the caller's number from its
// digits.
#include "callers/phone_number.h"

#include "core/number_plan.h"

namespace vortane {
namespace {

constexpr size_t kMostDigits = 16;

std::string Digits(const std::string& t) {
  std::string d;
  for (char c : t) {
    if (c >= '0' && c <= '9' && d.size() < kMostDigits) d.push_back(c);
  }
  return d;
}

// "(" area ")" exchange "-" line, from the seven digits of exchange and line.
std::string Canonical(const std::string& area, const std::string& seven) {
  return "(" + area + ")" + seven.substr(0, 3) + "-" + seven.substr(3, 4);
}

}  // namespace

bool IsWellFormedNumber(std::string_view t) {
  auto digits = [&](size_t at, size_t count) {
    for (size_t i = at; i < at + count; ++i)
      if (t[i] < '0' || t[i] > '9') return false;
    return true;
  };
  return t.size() == 13 && t[0] == '(' && IsPlanCode(t.substr(1, 3)) && t[4] == ')' && IsPlanCode(t.substr(5, 3)) &&
         t[8] == '-' && digits(9, 4);
}

RepairedNumber RepairPhoneFormat(const std::string& stored, const std::string& home_area, Notes* notes) {
  if (IsWellFormedNumber(stored)) return {stored, false};
  const std::string d = Digits(stored);
  std::string rebuilt = d;
  const std::string& area = home_area;
  if (d.size() == 10) {
    rebuilt = Canonical(d.substr(0, 3), d.substr(3));
  } else if (d.size() == 11 && d[0] == '1') {
    rebuilt = Canonical(d.substr(1, 3), d.substr(4));
  } else if (d.size() == 8 && d[0] == '1') {
    rebuilt = Canonical(area, d.substr(1));
  } else if (d.size() == 7) {
    rebuilt = Canonical(area, d);
  }
  // Digits that make no well-formed number (an area code or an exchange
  // beginning with 0 or 1, a home area that is no area code) are no repair:
  // the caller is asked for the number.
  if (!IsWellFormedNumber(rebuilt)) return {d, false};
  NoteLog(notes, " Bad Format `" + stored + "' changed to " + rebuilt + ".");
  return {rebuilt, true};
}

}  // namespace vortane
