// Which standard streams the run uses.
#include "vortane/consoles.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "console/log.h"
#include "console/screen_terminal.h"
#include "platform/keyboard.h"
#include "platform/keyboard_tty.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/serial_device.h"
#include "platform/stream_write.h"
#include "vortane/host_terminal.h"

namespace vortane {
namespace {

bool g_screen_tried = false;

// The devices of the given zero-based ports that are there.
std::vector<dev_t> LineDevices(std::initializer_list<int> ports) {
  std::vector<dev_t> devices;
  for (int port : ports) {
    dev_t d = 0;
    if (CharDeviceOf(SerialDevicePath(port), &d)) devices.push_back(d);
  }
  return devices;
}

// The terminal's keyboard, unless the run was given one.
void UseRealKeyboard(TtyKeyboard* tty, Keyboard** keyboard) {
  if (*keyboard) return;
  tty->Begin();
  *keyboard = tty;
}

// A stream that is neither the line nor set aside (a held host's terminal).
bool Free(const LineStreams& line, int fd) { return !StreamIsLine(line, fd) && !StreamAside(fd); }

void UseFreeStreams(Consoles* consoles, Keyboard** keyboard) {
  if (Free(consoles->line, STDOUT_FILENO) && !g_screen_tried) {
    g_screen_tried = true;
    TerminalAttach();
  }
  if (Free(consoles->line, STDIN_FILENO)) UseRealKeyboard(&consoles->keyboard, keyboard);
}

}  // namespace

void StartConsoles(bool real_line, Consoles* consoles, Keyboard** keyboard) {
  g_screen_tried = false;
  SetStreamLossReporter(LogStreamLoss);
  const std::vector<dev_t> lines = real_line ? LineDevices({0, 1}) : std::vector<dev_t>{};
  consoles->line = FindLineStreams(lines);
  KeepEndNotesOffLine(consoles->line);
  HoldBackHostTerminals(lines);
  UseFreeStreams(consoles, keyboard);
}

void SettleHold(bool hold, Consoles* consoles, Keyboard** keyboard) {
  if (hold) return;
  TakeBackHostTerminals();
  UseFreeStreams(consoles, keyboard);
}

void SettleConsoles(Port port, bool hold, Consoles* consoles, Keyboard** keyboard) {
  // Another port ends the run at once; the streams stay as they are. A stream
  // found at start to be the line of either port stays held back whatever
  // port the run uses.
  if (port.supported()) {
    SettleHostTerminals(LineDevices({static_cast<int>(port.index)}), hold);
    UseFreeStreams(consoles, keyboard);
  }
  for (int fd = 0; fd < 3; ++fd)
    if (StreamIsLine(consoles->line, fd)) TraceWrite(std::string(StreamName(fd)) + " is the line: the run does not use it");
}

}  // namespace vortane
