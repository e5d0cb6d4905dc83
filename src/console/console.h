// The console of a run: what the program shows and keeps of itself while it
// runs. The activity log and the debug trace, the local screen and its mirror
// on the operator's terminal, the first write to any of them that failed, the
// record of the standard streams they and the end notes are written to, and
// the clock their stamps are read from. Each program's main makes one and
// hands it to the run, which reaches it through the line it talks on
// (modem/line_port.h), so it lives until the process has ended (the mirror's
// restore of the terminal is its last use).
#pragma once

#include <string>

#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/fault.h"
#include "platform/clock.h"
#include "platform/stream_write.h"

namespace vortane {

// Who sees every line this console writes to the log, as written (without
// its CR LF), once it is in the file: the rehearsal program lists the run's
// own lines with it, whatever other programs add to a shared log meanwhile.
struct LogLineObserver {
  void (*see)(void* context, const std::string& line) = nullptr;
  void* context = nullptr;
};

struct Console {
  // The clock of the stamps and of a stalled terminal's wait; never nullptr.
  Clock* clock = nullptr;
  LogState log;
  Screen screen;
  TerminalMirror mirror;
  // The first failed write to the log, the trace or the console
  // (console/write_fault.h).
  Fault write_fault;
  LogLineObserver log_observer;
  // The process's standard streams: which are the serial line, as the start
  // of the run found them (nothing of the console goes there, nor the end
  // notes), which are set aside or given up, and the run's own descriptors on
  // them, closed with the console.
  StandardStreams streams;
};

}  // namespace vortane
