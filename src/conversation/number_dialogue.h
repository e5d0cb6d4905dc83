// The number dialogue: the caller whose number could not be repaired is asked
// to type it again, over the line or at the local console.
#pragma once

#include <string>

#include "core/fault.h"
#include "modem/line_port.h"
#include "core/user_record.h"

namespace vortane {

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
Answer AskCompleteNumber(const Line& line, PhoneField* field, const std::string& asked_about);

}  // namespace vortane
