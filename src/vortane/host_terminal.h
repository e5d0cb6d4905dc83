// The standard streams that are a host's own terminal. A DOS emulator may give
// the program it starts a pseudo-terminal of its own as standard input, output
// and error, and be the only reader of that terminal. Held with /H, it reads
// nothing: a screen drawn there would fill the terminal and hold the run up,
// and it would reach the emulator's DOS console as escape sequences. So a
// standard stream that is a pseudo-terminal whose master end a process that
// /H holds has open is set aside: no screen is drawn on it, no key is read
// from it, and nothing is written to it while the host is held (what the run
// would say on standard error is in the log). Once the host runs again the end
// notes may follow on standard error.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortane {

struct Console;

// At start, before the port and the command line are known: a stream that is
// the terminal of an ancestor that has one of `lines` open (the devices of
// COM1 and COM2) is held back: set aside in `console`'s record of the
// standard streams.
void HoldBackHostTerminals(Console& console, const std::vector<dev_t>& lines);

// Once the port is known: with `hold` (/H), the streams that are the terminal
// of a process /H will hold on `line` stay set aside, and the trace says which
// and why; every other stream held back is taken back.
void SettleHostTerminals(Console& console, const std::vector<dev_t>& line, bool hold);

// The host runs again (or was never held): the streams are taken back, for
// the end notes. The screen is not drawn again.
void TakeBackHostTerminals(Console& console);

}  // namespace vortane
