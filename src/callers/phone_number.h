// The caller's number in its one canonical shape, (AAA)EEE-NNNN: rebuilt from
// the digits where they tell enough, and otherwise typed again by the caller.
#pragma once

#include "core/user_record.h"

namespace vortane {

// Rebuilds PhoneText into the canonical shape from its digits (10 digits, 11
// starting with 1, 7, or 8 starting with 1, the last two in the home area).
// A number already shaped like it is left alone. True when it rebuilt the
// number; the change is logged.
bool RepairPhoneFormat();

// Asks the caller to type the number again. On entry `field` holds the digits
// of the number that failed; on return it holds what was typed (at most 15
// characters). With a carrier the caller types over the line; without one a
// line is read from the local keyboard. Sets PhoneText, PreviousPhoneText,
// IncompleteAsked and CallerHungUp.
void AskCompleteNumber(PhoneField* field);

}  // namespace vortane
