// The process-wide state of a run set to its start values, once at the start
// of every way vortane runs (a call-back run, the port check, the
// configuration check) and of vortsim's verdict on a number.
#pragma once

namespace vortane {

// The run flags, the settings, the log's style and files, the caller data and
// the dial-back state, all as at the start of a run.
void FreshRunState();

}  // namespace vortane
