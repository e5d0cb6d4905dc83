// Screening the caller's number before anyone is called back: a complete number
// is insisted on, a number the operator lists in NUMBER.BAD is refused with
// BADNBR.TXT (exit code 3), and a number another user of the BBS has is a
// duplicate (the run ends with exit code 4).
#pragma once

#include <string>
#include <vector>

#include "callers/translate.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

// What the check of the caller's number settled on.
struct SettledNumber {
  // What ended the run: a bad number (3), a duplicate (4), or the I/O error
  // stop; the messages to the caller and the log are written.
  Fault fault;
  // The caller hung up (or fell silent) in the number dialogue: nobody is
  // called back, and nothing was translated.
  bool hung_up = false;
  // The translation of the number and its dial string.
  Translation translation;
};

// Insists on a well-formed number (the dialogue, as often as needed), writes a
// newly typed number into the last-caller file and screens it again, then turns
// the number into its dial string. `as_text` is the number as the run last had
// it (it may be longer than the field), for the log of the dialogue. Only a
// well-formed answer replaces the record's number: after a hang-up in the
// dialogue (or three minutes without a keystroke) before one was typed the
// record keeps its number, nobody is called back, and the dial string is
// empty.
SettledNumber SettleNumber(const PhoneField& number, const std::string& as_text);

// Whether the number passes without the dialogue: it is well formed
// (IsWellFormedNumber).
bool NumberIsComplete(const PhoneField& number);

// Another user of the BBS with the caller's number: the name and the record
// number (the first record of the user file is record 0).
struct OtherUser {
  std::string name;
  long record = 0;
};

// The bad-number check, then the scan of the user file for other users with the
// same number: the same ten digits (TenDigits), however written, or, for a
// text that is no number, the same 15 phone bytes. `*found` is true when
// another user has the number. A number listed as bad is refused (BADNBR.TXT,
// the hang-up) and ends the run with code 3; a user file that is there but
// cannot be read is the I/O error stop.
Fault FindDuplicates(const PhoneField& number, bool* found);
// The scan of the user file alone: `*users` gets the other users with the
// number, each logged.
Fault FindOtherUsers(const PhoneField& number, std::vector<OtherUser>* users);

// The NUMBER.BAD line that lists the number: its number (counted from 1; 0
// when none does) and its text.
struct BadNumberMatch {
  int line = 0;
  std::string text;
  // A NUMBER.BAD that is there but cannot be read.
  Fault fault;
  bool listed() const { return line > 0; }
};

// Where NUMBER.BAD lists the number (logged and traced).
BadNumberMatch CheckBadNumber(const PhoneField& number);
// "#" in the pattern stands for any one character; the whole number must match.
bool MatchWildcard(const std::string& pattern, const std::string& number);
// BADNBR.TXT to the caller, the line hung up; the run ends with code 3.
Fault RefuseBadNumber();

}  // namespace vortane
