// After the call-back connects: whoever answered confirms the caller's name and
// types the caller's password. The password typed and the stored one are never
// shown, logged or traced; the caller sees one full stop per character.
#pragma once

#include <cstdint>

namespace vortane {

// True when the typed password matches the one in ReferenceRecord (ASCII
// letters in either case) and the carrier is still there.
bool Reidentify();

// The buffer the password is typed into, for tests: all NULs whenever
// Reidentify is not comparing or reading a password.
const uint8_t* TypedPasswordBuffer();

}  // namespace vortane
