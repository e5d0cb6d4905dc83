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
// A run that ends on a set-up fault (`EndsOnSetUpFault`) while no screen is
// drawn (standard output is not a terminal) also writes the messages it showed
// as plain lines on standard error, ahead of the end notes that say why.
[[noreturn]] void ExitProgram(uint8_t code);

// The codes that tell of a fault in the BBS's set-up rather than about the
// caller: the last-caller file, the configuration, the port.
bool EndsOnSetUpFault(uint8_t code);

}  // namespace vortane
