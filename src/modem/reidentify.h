// After the call-back connects: whoever answered confirms the caller's name and
// types the caller's password. The password typed and the stored one are never
// shown, logged or traced; the caller sees one full stop per character.
#pragma once

#include <cstdint>

#include "core/fault.h"

namespace vortane {

// `*confirmed` true when the typed password matches the one in ReferenceRecord
// (ASCII letters in either case) and the carrier is still there. The fault: a
// carrier that no hang-up drops after a "no" to the name.
Fault Reidentify(bool* confirmed);

// The buffer the password is typed into, for tests: all NULs whenever
// Reidentify is not comparing or reading a password.
const uint8_t* TypedPasswordBuffer();

}  // namespace vortane
