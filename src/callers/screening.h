// Screening the caller's number before anyone is called back: a number the
// operator lists in NUMBER.BAD is a bad number, and a number another user of
// the BBS has is a duplicate. The checks only decide: what they have for the
// log, the status window and the trace comes back as notes, and the run tells
// the caller, hangs up and ends with its code (3 for a bad number, 4 for a
// duplicate).
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "console/notes.h"
#include "core/fault.h"
#include "core/user_record.h"

namespace vortane {

// The phone field's text is well formed (the rule in callers/phone_number.h, on the
// text before the NUL): the number passes without the number dialogue.
bool IsWellFormedNumber(const PhoneField& number);

// Another user of the BBS with the caller's number: the name and the record
// number (the first record of the user file is record 0).
struct OtherUser {
  std::string name;
  long record = 0;
};

// The user file is read this many records (360 KB, 90 pages) at a time.
constexpr size_t kUserFileBlockRecords = 2048;

// The scan of the user file for other users with the number: the same ten
// digits (TenDigits), however written, or, for a text that is no number, the
// same 15 phone bytes, in `user_file` (USERFILE). The caller's own record is
// the one with `caller_name`.
// `*users` gets them, in the file's order, each noted for the log. A missing
// user file is noted and skips the check; one that is there but cannot be read
// is the fault.
Fault FindOtherUsers(const PhoneField& number, const NameField& caller_name, const std::string& user_file,
                     std::vector<OtherUser>* users, Notes* notes = nullptr);

// The NUMBER.BAD line that lists the number: its number (counted from 1; 0
// when none does) and its text.
struct BadNumberMatch {
  int line = 0;
  std::string text;
  // A NUMBER.BAD that is there but cannot be read.
  Fault fault;
  bool listed() const { return line > 0; }
};

// Where NUMBER.BAD lists the number; the match is noted for the log, under
// the caller's name, and the verdict for the trace.
BadNumberMatch CheckBadNumber(const PhoneField& number, const NameField& caller_name, Notes* notes = nullptr);
// "#" in the pattern stands for any one character; the whole number must match.
bool MatchWildcard(const std::string& pattern, const std::string& number);

}  // namespace vortane
