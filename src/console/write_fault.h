// What a failed write to the log, the trace or the console does. Those writes
// happen at hundreds of places, none of which could do more with a failure than
// pass it on, and the run must stop at once when one fails: so the unit whose
// write failed hands the fault to the one handler the program installed (vortane/
// installs the I/O error stop), the way a stop signal reaches the program's
// own stop handler. Without a handler the first fault is kept for the caller to
// look at, and the write is given up.
#pragma once

#include "core/fault.h"

namespace vortane {

// The handler of a failed write, nullptr for none. It ends the process.
void SetWriteFaultHandler(void (*handler)(const Fault& fault));
// Hands `fault` to the handler; keeps it when there is none (only the first).
void ReportWriteFault(const Fault& fault);
// The first failed write kept since the last ClearWriteFault (none: no fault).
const Fault& KeptWriteFault();
void ClearWriteFault();

}  // namespace vortane
