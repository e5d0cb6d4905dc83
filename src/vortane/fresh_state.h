// The process-wide state of a run set to its start values, once at the start
// of every way vortane runs (a call-back run, the port check, the
// configuration check) and of vortsim's verdict on a number.
#pragma once

#include "core/fault.h"

namespace vortane {

// The run flags, the settings, the log's style and files and the caller data,
// all as at the start of a run.
void FreshRunState();

// For the ways vortane runs without a call (the port check, the configuration
// check, vortsim's verdict on a number): the state fresh, the parameters
// examined and vortane.cfg read. Neither the log nor the trace is opened,
// whatever the switches say. The reader's fault (no vortane.cfg).
Fault FreshSettings(int argc, const char* const* argv);

}  // namespace vortane
