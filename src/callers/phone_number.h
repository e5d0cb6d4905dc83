// The caller's number in its one canonical shape, (AAA)EEE-NNNN, and its
// rebuilding from the digits where they tell enough (where they do not, the
// caller types it again: conversation/number_dialogue.h).
#pragma once

#include <string>
#include <string_view>

#include "console/notes.h"
#include "core/user_record.h"

namespace vortane {

// A well-formed number: (AAA)EEE-NNNN, 13 characters, a digit in each of the
// ten places, the area code AAA and the exchange EEE beginning with 2 to 9.
// Only such a number is screened and dialled; any other is rebuilt from its
// digits where they make one, or asked for again.
bool IsWellFormedNumber(std::string_view number);

// The stored number rebuilt into the canonical shape from its digits (10
// digits, 11 starting with 1, 7, or 8 starting with 1, the last two in the
// home area), where what they make is well formed; the change goes to
// `*notes` for the log. A well-formed number is left alone. When the digits
// make no number the result is the bare digits, not rebuilt, which the record
// never receives. `home_area` is AREA, the area of a number given without one.
struct RepairedNumber {
  std::string number;
  bool rebuilt = false;
};
RepairedNumber RepairPhoneFormat(const std::string& stored, const std::string& home_area, Notes* notes = nullptr);

}  // namespace vortane
