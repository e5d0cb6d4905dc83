// Drawing the screen model on an ANSI terminal.
#include "console/screen_terminal.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "console/screen.h"
#include "console/write_fault.h"
#include "platform/cp437.h"
#include "platform/process.h"
#include "platform/stream_write.h"

namespace vortane {
namespace {

bool g_active = false;
bool g_full_redraw = true;
Cell g_shown[kScreenHeight][kScreenWidth];
int g_cursor_x = -1, g_cursor_y = -1;  // where the terminal's cursor stands
int g_term_attr = -1;                   // the colours the terminal draws in

// ANSI colour numbers of the PC's eight base colours.
constexpr int kAnsiOf[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void Emit(const std::string& bytes) {
  const StreamWrite result = WriteStream(STDOUT_FILENO, bytes);
  if (result == StreamWrite::kWritten) return;
  g_active = false;  // never try the terminal again, nor from the error stop
  // A terminal that took nothing for long is given up, and the run goes on
  // without a screen; the loss is reported where the stream was given up.
  if (result == StreamWrite::kFailed) ReportWriteFault(IoFault("the console", errno));
}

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

bool ScreenIsBlank() {
  for (auto& row : g_screen.cells)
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

void TerminalAttach(bool force) {
  if (!force && !isatty(STDOUT_FILENO)) return;
  int cols = 0, rows = 0;
  if (!force && TooSmall(STDOUT_FILENO, &cols, &rows)) {
    // Said once, at the start; the run itself goes on as with its output
    // redirected.
    WriteStderr("The screen needs 80 by 25; this terminal is " + std::to_string(cols) + " by " + std::to_string(rows) +
                ", so nothing is drawn.\n");
    return;
  }
  g_active = true;
  g_full_redraw = true;
  AddRestoreHook(TerminalRestore);
  TerminalSync();
}

void TerminalSync() {
  if (!g_active) return;
  std::string out;
  if (g_full_redraw) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    for (auto& row : g_shown)
      for (Cell& c : row) c = Cell{' ', 0xFF};  // matches nothing, so all is drawn
    g_full_redraw = false;
    g_cursor_x = g_cursor_y = -1;
    g_term_attr = -1;
  }
  // Where the terminal's cursor stands as the drawing goes; a cell right there
  // needs no cursor move.
  int cx = g_cursor_x, cy = g_cursor_y;
  for (int y = 1; y <= kScreenHeight; ++y) {
    for (int x = 1; x <= kScreenWidth; ++x) {
      const Cell& want = g_screen.cells[y - 1][x - 1];
      Cell& shown = g_shown[y - 1][x - 1];
      if (want == shown) continue;
      // Writing the bottom-right cell would scroll some terminals; it is never
      // used by the frames and stays undrawn.
      if (x == kScreenWidth && y == kScreenHeight) continue;
      if (cx != x || cy != y) AppendMove(x, y, &out);
      if (want.attr != g_term_attr) {
        AppendAttr(want.attr, &out);
        g_term_attr = want.attr;
      }
      AppendCp437AsUtf8(want.ch, &out);
      shown = want;
      cx = x < kScreenWidth ? x + 1 : -1;  // past the last column the terminal's cursor is its own
      cy = y;
    }
  }
  // The terminal's cursor follows the cursor of the current window.
  int ax = g_screen.window.x1 + g_screen.x - 1;
  int ay = g_screen.window.y1 + g_screen.y - 1;
  if (ax != cx || ay != cy) AppendMove(ax, ay, &out);
  g_cursor_x = ax;
  g_cursor_y = ay;
  if (!out.empty()) Emit(out);
}

void TerminalBell() {
  if (g_active) Emit("\a");
}

void TerminalRestore() {
  if (!g_active) return;
  TerminalSync();
  if (ScreenIsBlank()) {
    Emit("\x1b[0m\x1b[H\x1b[2J\x1b[?25h");
  } else {
    Emit("\x1b[0m\x1b[" + std::to_string(kScreenHeight) + ";1H\r\n\x1b[?25h");
  }
  g_active = false;
}

bool TerminalMirrored() { return g_active; }

void TerminalDetach() { g_active = false; }

}  // namespace vortane
