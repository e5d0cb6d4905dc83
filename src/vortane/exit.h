// The end of a vortane run: the one place the process ends. Every step below
// returns a Fault; the run hands the one that ends it here.
#pragma once

#include <cstdint>

#include "core/exit.h"
#include "core/fault.h"

namespace vortane {

// The exit routine. Closes the trace and the log, sets the text colour back to
// light grey, releases the port when it was activated, and ends the process
// with `code`. A run that ends on a set-up fault (`EndsOnSetUpFault`) while no
// screen is drawn (standard output is not a terminal) also writes the messages
// it showed as plain lines on standard error, ahead of the end notes that say
// why.
[[noreturn]] void ExitProgram(uint8_t code);

// Ends the run as `fault` says: the exit routine with its code, or the I/O
// error stop naming its file and the system's reason. No fault is a normal end
// (code 0).
[[noreturn]] void EndRun(const Fault& fault);

// Releases the port when the run activated it, once: the exit routine does,
// and so do the held hosts before they get the line back.
void ReleasePort();

// Makes a failed write to the log, the trace or the console end the run at
// once with the I/O error stop, as any other I/O failure does.
void StopOnWriteFault();

}  // namespace vortane
