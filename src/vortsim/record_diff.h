// What a run changed in the caller's record, for the rehearsal report: the
// fields the program knows by name with their old and new values, any other
// bytes as ranges of offsets. The password is never shown, only that it changed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "core/user_record.h"

namespace vortane {

// One line per change, in the order of the record:
//   phone: "514 555 0134" -> "(514)555-0134"
//   password: changed
//   keys: 1 -> 1 2 3
//   level: 10 -> 20
//   bytes 150-151 changed
// Empty when the records are equal.
std::vector<std::string> RecordChanges(const UserRecord& before, const UserRecord& after);

// PC text as UTF-8, every byte its code page 437 glyph (control codes too), so
// text from a record or the log is shown as the PC showed it and can never
// drive the terminal.
std::string Cp437Text(std::string_view text);

}  // namespace vortane
