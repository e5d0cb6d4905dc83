// Which standard streams the run uses.
#include "vortane/consoles.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "console/console.h"
#include "console/log.h"
#include "console/screen_terminal.h"
#include "platform/keyboard.h"
#include "platform/keyboard_tty.h"
#include "platform/line_streams.h"
#include "platform/serial_device.h"
#include "platform/stream_write.h"
#include "vortane/host_terminal.h"

namespace vortane {
namespace {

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
bool Free(const StandardStreams& streams, int fd) {
  return !StreamIsLine(streams.line, fd) && !StreamAside(streams, fd);
}

void UseFreeStreams(Console& console, Consoles* consoles, Keyboard** keyboard) {
  if (Free(console.streams, STDOUT_FILENO) && !console.mirror.tried) {
    console.mirror.tried = true;
    TerminalAttach(console);
  }
  if (Free(console.streams, STDIN_FILENO)) UseRealKeyboard(&consoles->keyboard, keyboard);
}

}  // namespace

void StartConsoles(Console& console, bool real_line, Consoles* consoles, Keyboard** keyboard) {
  console.mirror.tried = false;
  const std::vector<dev_t> lines = real_line ? LineDevices({0, 1}) : std::vector<dev_t>{};
  console.streams.line = FindLineStreams(lines);
  HoldBackHostTerminals(console, lines);
  UseFreeStreams(console, consoles, keyboard);
}

void SettleHold(Console& console, bool hold, Consoles* consoles, Keyboard** keyboard) {
  if (hold) return;
  TakeBackHostTerminals(console);
  UseFreeStreams(console, consoles, keyboard);
}

void SettleConsoles(Console& console, Port port, bool hold, Consoles* consoles, Keyboard** keyboard) {
  // Another port ends the run at once; the streams stay as they are. A stream
  // found at start to be the line of either port stays held back whatever
  // port the run uses.
  if (port.supported()) {
    SettleHostTerminals(console, LineDevices({static_cast<int>(port.index)}), hold);
    UseFreeStreams(console, consoles, keyboard);
  }
  for (int fd = 0; fd < 3; ++fd)
    if (StreamIsLine(console.streams.line, fd))
      TraceWrite(console, std::string(StreamName(fd)) + " is the line: the run does not use it");
}

}  // namespace vortane
