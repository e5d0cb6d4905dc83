// The start of every way vortane runs (a call-back run, the port check, the
// configuration check) and of vortsim's verdict on a number: the console's log
// and what the way out restores at their start values, the command line read
// into its value, and what vortane.cfg says put in force.
#pragma once

#include "config/reader.h"
#include "core/fault.h"
#include "vortane/command_line.h"

namespace vortane {

struct Console;

// The log's style and files on `console` as at the start of a run.
void FreshRunState(Console& console);

// What the reader takes of the command line.
ReadRequest ReadRequestOf(const Options& options);

// For the ways vortane runs without a call (the port check, the configuration
// check, vortsim's verdict on a number): the state fresh, the parameters
// read into `*options` and vortane.cfg into `*config`, and put in force.
// Neither the log nor the trace is opened, whatever the switches say. The
// reader's fault (no vortane.cfg). The reader's messages go to `console`.
Fault FreshSettings(Console& console, int argc, const char* const* argv, Options* options, Configuration* config);

}  // namespace vortane
