// Reading "vortane.cfg" into a value: the settings, the port, the log's settings
// and the lines it named, once per run, after the command line
// and before the log is opened. A missing file ends the run with exit code 2.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config/settings.h"
#include "console/log.h"
#include "core/fault.h"
#include "core/port.h"

namespace vortane {

struct Console;

// A line of vortane.cfg that the reader named (a value that is no number or
// out of its range, an unknown keyword): its number and what was said of it,
// without the file and line ("Unknown setting, ignored: WIAT 20").
struct NamedLine {
  int number;
  std::string text;
};
constexpr size_t kMaxNamedLines = 1000;

// The lines of vortane.cfg whose values of WAIT, PORT and LEVEL are in force,
// 0 for a value that no line set (the default, or PORT from /P).
struct ValueLines {
  int wait = 0;
  int port = 0;
  int level = 0;
};

// What the reader takes of the command line: the /T tag for the INFO name,
// and /P's 1-based port number when it was given, which PORT lines then leave
// alone.
struct ReadRequest {
  std::string task_tag;
  bool port_given = false;
  uint16_t port_number = 0;
};

// What vortane.cfg says.
struct Configuration {
  // The task tag already applied to the INFO name.
  Settings settings;
  LogSettings log;
  // /P's port when it was given, else PORT's (COM1 when no line names one).
  Port port = PortNumbered(kDefaultPort);
  // The lines named, in file order; at most kMaxNamedLines of them.
  std::vector<NamedLine> named_lines;
  ValueLines value_lines;
  // The lines named, as the screen showed them, for standard error at the end
  // of the run; none while the screen is drawn on a terminal, where they stay.
  std::vector<std::string> notes;
};

// Reads the file into `*out`, which starts from the defaults, saying what it
// read and what it ignored on `console` (the status window, the trace, the
// log once it opens). The fault:
// kExitNoConfig when the file is not there or cannot be opened (the messages
// already shown), the I/O error stop on a read that fails. The lines named
// for standard error are in `out->notes` whatever the fault.
Fault ReadSettings(Console& console, const ReadRequest& request, Configuration* out);

// The INFO name with the two characters before the dot of its file name
// replaced by `tag`.
std::string ApplyTaskTag(const std::string& info, const std::string& tag);

}  // namespace vortane
