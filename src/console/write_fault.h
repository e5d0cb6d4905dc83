// The fault a step boundary returns when no step returned one: a failed write
// to the log, the trace or the console, or a pending stop. Those writes happen
// at hundreds of places, none of which could do more with a failure than pass
// it on, so the unit whose write failed keeps the fault in the console it
// wrote to (the first one), and writes nothing more to the log, the trace or
// the console; the waits and the steps of a run return it (PendingFault)
// before anything more reaches the line, and the top of the program takes it.
#pragma once

#include "core/fault.h"

namespace vortane {

struct Console;

// Keeps `fault` in `console` (only the first since the last ClearWriteFault).
void ReportWriteFault(Console& console, const Fault& fault);
// The first failed write kept since the last ClearWriteFault (none: no fault).
const Fault& KeptWriteFault(const Console& console);
void ClearWriteFault(Console& console);

// What a step boundary returns: the console's kept write fault first, then a
// pending stop (a stop signal's StoppedBy, the program's own StopAsked); no
// fault when neither is there. The stop stays pending until the top takes it.
[[nodiscard]] Fault PendingFault(const Console& console);

}  // namespace vortane
