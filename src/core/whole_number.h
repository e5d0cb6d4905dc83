// The number rule, used wherever text is read as a whole number (configuration
// values, the /P and /T switches, numeric answers in vortcfg): leading blanks are
// skipped, then an optional "+" or "-", then decimal digits or "$" and
// hexadecimal digits in either case, and the text must end right after the
// digits. Anything else, and a magnitude beyond the signed 32-bit range, is not
// a number.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// True and `*value` set when `text` is a number by the rule.
bool ParseNumber(const std::string& text, int32_t* value);

}  // namespace vortane
