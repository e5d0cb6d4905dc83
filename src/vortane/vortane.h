// The main program of vortane: start-up, the callback run and the end of the run.
#pragma once

#include "core/fault.h"
#include "modem/line_port.h"
#include "vortane/callback.h"
#include "vortane/exit.h"

namespace vortane {

// Runs vortane with the given parameters, through the exit routine
// (vortane/exit.h) with the fault the run ended on, and returns how it ended:
// main ends the process with it.
RunOutcome RunVortane(int argc, const char* const* argv);

// The end of a run whose callback steps returned: a long-distance caller still
// on line gets the farewell and the line is cut with `hang_up` (HANGUP);
// without a carrier the failed connection is logged (unless the caller was
// validated) and the modem reset; then the screen is cleared. No fault: the run ends with code 0.
Fault EndOfRun(const Line& line, const CallbackEnd& end, const std::string& hang_up);

}  // namespace vortane
