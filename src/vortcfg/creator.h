// The configuration creator's dialogue: the banner, the current values read
// from an existing vortane.cfg, the thirteen questions the operator answers,
// and the new file written in the current directory.
#pragma once

#include "core/fault.h"

namespace vortane {

// Exit code when the run ends without a new file (end of input before the last
// answer, a file that cannot be written).
constexpr int kCreatorFailed = 1;

// Runs the whole dialogue on the given descriptors and returns the exit code:
// 0 once the new file is in place. An existing vortane.cfg that cannot be read
// to its end is the I/O error stop's: its fault goes to `*stop` and the code
// is kIoErrorExitCode. A stop signal ends it too, the old file untouched: its
// StoppedBy goes to `*stop`, and the code is 128 + the signal's number.
int RunCreator(int in_fd, int out_fd, int err_fd, Fault* stop);

}  // namespace vortane
