// The standard streams of a run: the local screen is drawn on standard output,
// keys are read from standard input, and messages go to standard error, each
// only when it is not the serial line itself. A BBS behind a getty starts the
// run with the caller's line as all three; the line then carries nothing but
// the run's traffic with the modem, and the messages go to the log and the
// trace alone.
#pragma once

namespace vortane {

// At start, before the port is known: a stream that is the device of COM1 or
// COM2 is held back for the whole run, whatever port the run then uses (a
// stream on a serial line may have a caller behind it). Without the real line
// (a rehearsal) every stream is used as it is.
void StartConsoles(bool real_line);

// Once the trace is open: it names the streams that are held back.
void TraceLineStreams();

}  // namespace vortane
