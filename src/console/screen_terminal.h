// The mirror of the local screen on the operator's terminal. When standard
// output is a terminal, every change of the screen in memory is drawn there with
// ANSI cursor and colour sequences, each byte as its code page 437 glyph in
// UTF-8, so the frames look like the PC's double-line frames and no byte from a
// record or the line can ever drive the terminal. Only the cells that changed
// are drawn. When standard output is not a terminal, or a terminal smaller than
// the screen's 80 by 25, nothing is written (for a small one, a line on
// standard error says so). A terminal that takes nothing for a few seconds is
// given up (platform/stream_write.h), and the run goes on without a screen.
#pragma once

namespace vortane {

// Starts mirroring when standard output is a terminal of at least 80 by 25 (or
// always, when `force` is set, for tests that capture the output through a
// pipe). Registers the
// restore hook that puts the terminal's colours and cursor back at the end.
void TerminalAttach(bool force = false);
// Draws what changed since the last call.
void TerminalSync();
// Sounds the terminal's bell.
void TerminalBell();
// Puts the terminal back: default colours, cursor shown. A screen left blank by
// the run is cleared from the terminal; one that still shows something (a run
// that ended early) is left visible with the cursor below it.
void TerminalRestore();
// The screen is being drawn on the terminal.
bool TerminalMirrored();
// Stops mirroring (tests).
void TerminalDetach();

}  // namespace vortane
