// Drawing the screen model on an ANSI terminal.
#include "console/screen_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "platform/cp437.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/stream_write.h"

namespace vortane {
namespace {

// ANSI colour numbers of the PC's eight base colours.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Emit(Console& console, const std::string& bytes) {
  const StreamWrite result = WriteStream(console.streams, STDOUT_FILENO, bytes, *console.clock);
  if (result == StreamWrite::kWritten) return;
  console.mirror.active = false;  // never try the terminal again, nor from the error stop
  // A terminal that took nothing for long is given up, and the run goes on
  // without a screen; the log and the trace say so.
  if (result == StreamWrite::kGivenUp) LogStreamLoss(console, StreamLossLine(STDOUT_FILENO));
  if (result == StreamWrite::kFailed) ReportWriteFault(console, IoFault("the console", errno));
}

// A line on standard error, unless standard error is the serial line; one that
// takes nothing for long is given up as the terminal is.
void SayOnStderr(Console& console, const std::string& text) {
  if (StreamIsLine(console.streams.line, STDERR_FILENO)) return;
  if (WriteStream(console.streams, STDERR_FILENO, text, *console.clock) == StreamWrite::kGivenUp)
    LogStreamLoss(console, StreamLossLine(STDERR_FILENO));
}

void RestoreHook(void* context) { TerminalRestore(*static_cast<Console*>(context)); }

void AppendAttr(uint8_t attr, std::string* out) {
  int fg = attr & 0x0F;
  int bg = (attr >> 4) & 0x07;
  *out += "\x1b[0;";
  *out += std::to_string(fg < 8 ? 30 + kAnsiOf[fg] : 90 + kAnsiOf[fg - 8]);
  *out += ";";
  *out += std::to_string(40 + kAnsiOf[bg]);
  *out += "m";
}

void AppendMove(int x, int y, std::string* out) {
  *out += "\x1b[" + std::to_string(y) + ";" + std::to_string(x) + "H";
}

bool ScreenIsBlank(const Screen& screen) {
  for (auto& row : screen.cells)
    for (const Cell& c : row)
      if (c.ch != ' ' && c.ch != 0) return false;
  return true;
}

// A terminal that says it is smaller than the screen would garble it. One
// that does not tell its size (0 by 0) is drawn on.
bool TooSmall(int fd, int* cols, int* rows) {
  winsize ws{};
  if (ioctl(fd, TIOCGWINSZ, &ws) != 0 || ws.ws_col == 0 || ws.ws_row == 0) return false;
  *cols = ws.ws_col;
  *rows = ws.ws_row;
  return ws.ws_col < kScreenWidth || ws.ws_row < kScreenHeight;
}

}  // namespace

void TerminalAttach(Console& console, bool force) {
  if (!force && !isatty(STDOUT_FILENO)) return;
  int cols = 0, rows = 0;
  if (!force && TooSmall(STDOUT_FILENO, &cols, &rows)) {
    // Said once, at the start; the run itself goes on as with its output
    // redirected.
    SayOnStderr(console, "The screen needs 80 by 25; this terminal is " + std::to_string(cols) + " by " +
                             std::to_string(rows) + ", so nothing is drawn.\n");
    return;
  }
  console.mirror.active = true;
  console.mirror.full_redraw = true;
  AddRestoreHook(RestoreHook, &console);
  TerminalSync(console);
}

void TerminalSync(Console& console) {
  TerminalMirror& m = console.mirror;
  const Screen& screen = console.screen;
  if (!m.active) return;
  std::string out;
  if (m.full_redraw) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : m.shown)
      for (Cell& c : row) c = Cell{' ', 0xFF};  // matches nothing, so all is drawn
    m.full_redraw = false;
    m.cursor_x = m.cursor_y = -1;
    m.attr = -1;
  }
  // Where the terminal's cursor stands as the drawing goes; a cell right there
  // needs no cursor move.
  int cx = m.cursor_x, cy = m.cursor_y;
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      const Cell& want = screen.cells[y - 1][x - 1];
      Cell& shown = m.shown[y - 1][x - 1];
      if (want == shown) continue;
      // Writing the bottom-right cell would scroll some terminals; it is never
      // used by the frames and stays undrawn.
      if (x == kScreenWidth && y == kScreenHeight) continue;
      if (cx != x || cy != y) AppendMove(x, y, &out);
      if (want.attr != m.attr) {
        AppendAttr(want.attr, &out);
        m.attr = want.attr;
      }
      AppendCp437AsUtf8(want.ch, &out);
      shown = want;
      cx = x < kScreenWidth ? x + 1 : -1;  // past the last column the terminal's cursor is its own
      cy = y;
    }
  }
  // The terminal's cursor follows the cursor of the current window.
  int ax = screen.window.x1 + screen.x - 1;
  int ay = screen.window.y1 + screen.y - 1;
  if (ax != cx || ay != cy) AppendMove(ax, ay, &out);
  m.cursor_x = ax;
  m.cursor_y = ay;
  if (!out.empty()) Emit(console, out);
}

void TerminalBell(Console& console) {
  if (console.mirror.active) Emit(console, "\a");
}

void TerminalRestore(Console& console) {
  // Put right here, so the way out has nothing more to do for it.
  RemoveRestoreHook(RestoreHook, &console);
  if (!console.mirror.active) return;
  TerminalSync(console);
  if (ScreenIsBlank(console.screen)) {
    Emit(console, "\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  } else {
    Emit(console, "\x1b[0m\x1b[" + std::to_string(kScreenHeight) + ";1H\r\n\x1b[?25h");
  }
  console.mirror.active = false;
}

bool TerminalMirrored(const Console& console) { return console.mirror.active; }

void TerminalDetach(Console& console) {
  RemoveRestoreHook(RestoreHook, &console);
  console.mirror.active = false;
}

}  // namespace vortane
