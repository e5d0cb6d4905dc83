// The exit codes the BBS's batch file acts on. A unit that finds a run must end
// returns one in a Fault (core/fault.h); vortane/ ends the process with it.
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

// The codes that tell of a fault in the BBS's set-up rather than about the
// caller: the last-caller file, the configuration, the port.
inline bool EndsOnSetUpFault(uint8_t code) {
  return code == kExitNoLastCaller || code == kExitNoConfig || code == kExitNoPort;
}

}  // namespace vortane
