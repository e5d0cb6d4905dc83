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

#include "console/screen.h"

namespace vortane {

struct Console;

// What the mirror knows of the terminal it draws on.
struct TerminalMirror {
  // The screen is being drawn on the terminal.
  bool active = false;
  // The run has tried to start mirroring (vortane/consoles.h tries once).
  bool tried = false;
  // The next drawing starts from a cleared terminal.
  bool full_redraw = true;
  // What the terminal shows.
  Cell shown[kScreenHeight][kScreenWidth];
  int cursor_x = -1, cursor_y = -1;  // where the terminal's cursor stands
  int attr = -1;                     // the colours the terminal draws in
};

// Starts mirroring the console's screen when standard output is a terminal of
// at least 80 by 25 (or always, when `force` is set, for tests that capture
// the output through a pipe). Registers the restore hook that puts the
// terminal's colours and cursor back at the end, with the console as its
// context: the console must live until the process ends or TerminalDetach.
void TerminalAttach(Console& console, bool force = false);
// Draws what changed since the last call.
void TerminalSync(Console& console);
// Sounds the terminal's bell.
void TerminalBell(Console& console);
// Puts the terminal back: default colours, cursor shown. A screen left blank by
// the run is cleared from the terminal; one that still shows something (a run
// that ended early) is left visible with the cursor below it.
void TerminalRestore(Console& console);
// The screen is being drawn on the terminal.
bool TerminalMirrored(const Console& console);
// Stops mirroring, and takes the restore hook out (tests).
void TerminalDetach(Console& console);

}  // namespace vortane
