// The standard streams of a run: the local screen is drawn on standard output,
// keys are read from standard input, and messages go to standard error, each
// only when it is not the serial line itself. A BBS behind a getty starts the
// run with the caller's line as all three; the line then carries nothing but
// the run's traffic with the modem, and the messages go to the log and the
// trace alone. A stream that is the terminal of a host /H holds is set aside
// the same way (vortane/host_terminal.h). Both are kept in the console's record
// of the standard streams (`Console::streams`), which the end notes are written
// through too.
#pragma once

#include "core/port.h"
#include "platform/keyboard.h"
#include "platform/keyboard_tty.h"
#include "platform/line_streams.h"

namespace vortane {

struct Console;

// The terminal's keyboard, once standard input is free. Kept by the run's way
// out (vortane/exit.h): the keyboard puts the terminal's settings back at the
// end.
struct Consoles {
  TtyKeyboard keyboard;
};

// At start, before the port is known: a stream that is the device of COM1 or
// COM2, or the terminal of a host that has one of them open, is held back. A
// stream that is the line is held back for the whole run, whatever port the
// run then uses (a stream on a serial line may have a caller behind it).
// Without the real line (a rehearsal) every stream is used as it is.
//
// Each of these takes the terminal's keyboard (`consoles->keyboard`) into use
// as `*keyboard` once standard input is free, unless the run was given one,
// and mirrors `console`'s screen on standard output once it is free (tried
// once a run). The streams found to be the line are kept in `console.streams`.
void StartConsoles(Console& console, bool real_line, Consoles* consoles, Keyboard** keyboard);

// Once the command line is known: without /H, a stream held back at start as a
// host's terminal is taken into use.
void SettleHold(Console& console, bool hold, Consoles* consoles, Keyboard** keyboard);

// Once the zero-based port is known and the trace is open: a host's terminal
// held back at start is taken into use unless a host /H holds on this port has
// it (`hold`: /H was given). The trace names the streams that are the line.
void SettleConsoles(Console& console, Port port, bool hold, Consoles* consoles, Keyboard** keyboard);

}  // namespace vortane
