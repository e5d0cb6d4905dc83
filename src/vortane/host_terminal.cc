// Which standard streams are the held host's terminal.
#include "vortane/host_terminal.h"

#include "console/console.h"
#include "console/log.h"
#include "platform/host_hold.h"
#include "platform/line_streams.h"
#include "platform/proc_info.h"
#include "platform/stream_write.h"

namespace vortane {
namespace {


// The process among the ancestors that /H would hold on one of `lines` and
// that has the master of stream `fd`'s pseudo-terminal open; none when there
// is no such process (or the stream is no pseudo-terminal).
bool TerminalHost(int fd, const std::vector<dev_t>& lines, HeldHost* host) {
  unsigned number = 0;
  if (!PtyNumberOf(fd, &number)) return false;
  for (dev_t line : lines)
    for (const HeldHost& h : HostsOnDevice(line))
      if (HasPtyMasterOpen(h.pid, number)) {
        *host = h;
        return true;
      }
  return false;
}

}  // namespace

void HoldBackHostTerminals(Console& console, const std::vector<dev_t>& lines) {
  for (int fd = 0; fd < 3; ++fd) {
    HeldHost host;
    SetStreamAside(console.streams, fd, TerminalHost(fd, lines, &host));
  }
}

void SettleHostTerminals(Console& console, const std::vector<dev_t>& line, bool hold) {
  for (int fd = 0; fd < 3; ++fd) {
    if (!StreamAside(console.streams, fd)) continue;
    HeldHost host;
    const bool aside = hold && TerminalHost(fd, line, &host);
    SetStreamAside(console.streams, fd, aside);
    if (aside)
      TraceWrite(console, std::string(StreamName(fd)) + " is the terminal of " + DescribeHost(host) +
                              ", which /H holds off the line and which alone reads it: the run does not use it");
  }
}

void TakeBackHostTerminals(Console& console) {
  for (int fd = 0; fd < 3; ++fd) SetStreamAside(console.streams, fd, false);
}

}  // namespace vortane
