// The caller's number in its one canonical shape, (AAA)EEE-NNNN: rebuilt from
// the digits where they tell enough, and otherwise typed again by the caller.
#pragma once

#include <string>
#include <string_view>

#include "console/notes.h"
#include "core/fault.h"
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

// Asks the caller to type the number again; `asked_about` is the number as
// the run last had it, for the log. On entry `field` holds the digits of the
// number that failed; on return it holds what was typed (at most 15
// characters), or nothing when the line dropped or three minutes passed
// before the caller ended the answer: a fragment nobody confirmed is no
// answer, and the log does not show it as the answer. What arrived before
// the line dropped counts, so an answer ended with Enter stands even when the
// carrier drops in the same instant. With a carrier the caller types over the
// line; without one a line is read from the local keyboard.
struct Answer {
  // What was typed, whole (a line at the local console may be longer than
  // the field).
  std::string text;
  // The caller hung up before ending the answer, or was silent for three
  // minutes.
  bool hung_up = false;
  // The caller ended the answer over the line, with Enter or a full field
  // (the carrier may be gone by now).
  bool ended_on_line = false;
  // The run must end (a stop, a failed write): nothing else here counts.
  Fault fault;
};
Answer AskCompleteNumber(PhoneField* field, const std::string& asked_about);

}  // namespace vortane
