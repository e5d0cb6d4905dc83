// After the call-back connects: whoever answered confirms the caller's name and
// types the caller's password. The password typed and the stored one are never
// shown, logged or traced; the caller sees one full stop per character.
#pragma once

#include <cstdint>
#include <span>
#include <string>

#include "core/fault.h"
#include "modem/line_port.h"
#include "core/user_record.h"

namespace vortane {

// The stored password, where the run's record holds it: it is compared where
// it stands, never copied, and every byte behind its first NUL is made NUL.
using StoredPassword = std::span<uint8_t, field::kPassword.width>;
inline StoredPassword PasswordOf(UserRecord* record) {
  return StoredPassword(record->bytes.data() + field::kPassword.offset, field::kPassword.width);
}

// The password being typed, NUL-padded to the field's width.
struct TypedPassword {
  uint8_t bytes[field::kPassword.width] = {};
};

// Asks whoever answered whether they are `name`, then for the password, each
// attempt given `wait_seconds` (WAIT). `*confirmed` true when the typed
// password matches `stored` (ASCII letters in either case) and the carrier is
// still there. A "no" to the name hangs up with `hang_up` (HANGUP). The fault:
// a carrier that no hang-up drops after a "no" to the name.
//
// The password is typed into `*typed`, the caller's: all NULs whenever
// Reidentify is not reading or comparing a password, and wiped by the end of
// the process should it come while one is there.
Fault Reidentify(const Line& line, const std::string& name, StoredPassword stored, int32_t wait_seconds,
                 const std::string& hang_up, TypedPassword* typed, bool* confirmed);

}  // namespace vortane
