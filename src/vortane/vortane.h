// The main program of vortane: start-up, the callback run and the end of the run.
#pragma once

#include "console/console.h"
#include "core/fault.h"
#include "modem/line_port.h"
#include "vortane/callback.h"
#include "vortane/exit.h"

namespace vortane {

// Runs vortane with the given parameters on `console` (the log, the trace
// and the screen; main makes it, and it outlives the way out), through the
// exit routine (vortane/exit.h) with the fault the run ended on, and returns
// how it ended: main ends the process with it.
//
// `given` is what the run talks on where it is not the real one: a port (the
// simulated modem of the rehearsal and the tests), a clock, a keyboard. The
// run opens the serial device the configuration names when it is given no
// port, on the run's clock; waits on the console's clock when it is given
// none (main hands it the one real clock it made for both, which the device
// tells what to watch); and reads the terminal's keyboard, once standard
// input is free, when it is given none.
// Its line's console is `console`, whatever `given` holds.
//
// `way_out` (main's) keeps what the end of the process must put right after
// the run has returned: the real device, the activated port and a dial gone
// out, the held hosts. A run handed none keeps its own and puts it right as it
// returns.
RunOutcome RunVortane(Console& console, int argc, const char* const* argv, const Line& given = Line{},
                      WayOut* way_out = nullptr);

// The end of a run whose callback steps returned: a long-distance caller still
// on line gets the farewell and the line is cut with `hang_up` (HANGUP);
// without a carrier the failed connection is logged (unless the caller was
// validated) and the modem reset; then the screen is cleared. No fault: the run ends with code 0.
Fault EndOfRun(const Line& line, const CallbackEnd& end, const std::string& hang_up);

}  // namespace vortane
