// The single exit routine of vortane, and the exit codes the BBS's batch file
// acts on.
#pragma once

#include <cstdint>

namespace vortane {

enum ExitCode : uint8_t {
  kExitNormal = 0,         // user file updated, caller hung up, or no connection
  kExitNoLastCaller = 1,   // the last-caller file cannot be opened
  kExitNoConfig = 2,       // vortane.cfg not found
  kExitBadNumber = 3,      // the number is listed as bad
  kExitDuplicate = 4,      // another user has the number
  kExitLongDistance = 5,   // long distance, not called back
  kExitWrongPassword = 6,  // the re-identification failed
  kExitNoPort = 7,         // not COM1 or COM2, or the port cannot be used
};

// Closes the trace and the log, sets the text colour back to light grey,
// releases the port when it was activated, and ends the process with `code`.
[[noreturn]] void ExitProgram(uint8_t code);

}  // namespace vortane
