// The main program of vortane: start-up, the callback run and the end of the run.
#pragma once

namespace vortane {

// Runs vortane with the given parameters. Ends the process through the exit
// routine; never returns.
[[noreturn]] void RunVortane(int argc, const char* const* argv);

}  // namespace vortane
