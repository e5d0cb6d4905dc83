// Screening the caller's number before anyone is called back: a complete number
// is insisted on, a number the operator lists in NUMBER.BAD is refused with
// BADNBR.TXT (exit code 3), and a number another user of the BBS has is a
// duplicate (the callers end the run with exit code 4).
#pragma once

#include <string>

#include "core/user_record.h"

namespace vortane {

// Insists on a well-formed number (the dialogue, as often as needed), writes a
// newly typed number into the last-caller file and screens it again, then turns
// the number into its dial string, which it returns whole. Only a well-formed
// answer replaces the record's number: after a hang-up in the dialogue (or
// three minutes without a keystroke) before one was typed the record keeps its
// number, nobody is called back, and the dial string is empty. Ends the run
// with code 3 or 4.
std::string ReCheckNumber(const PhoneField& number);

// Whether the number passes without the dialogue: it is well formed
// (IsWellFormedNumber).
bool NumberIsComplete(const PhoneField& number);

// The bad-number check, then the scan of the user file for other users with the
// same number: the same ten digits (TenDigits), however written, or, for a
// text that is no number, the same 15 phone bytes. Sets and returns
// DuplicateFound; ends the run with code 3 when the number is listed as bad.
bool FindDuplicates(const PhoneField& number);
// The scan of the user file alone: sets and returns DuplicateFound, logs and
// notes each other user with the same number.
bool FindOtherUsers(const PhoneField& number);

// True when NUMBER.BAD lists the number (logged and traced).
bool CheckBadNumber(const PhoneField& number);
// "#" in the pattern stands for any one character; the whole number must match.
bool MatchWildcard(const std::string& pattern, const std::string& number);
// BADNBR.TXT to the caller, the line hung up, exit code 3.
[[noreturn]] void RefuseBadNumber();

}  // namespace vortane
