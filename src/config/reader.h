// Reading "vortane.cfg" into the settings, once per run, after the command line
// and before the log is opened. A missing file ends the run with exit code 2.
#pragma once

#include <string>
#include <vector>

#include "core/fault.h"

namespace vortane {

// Fills g_settings (and the log style, the log name and, unless /P was given,
// the 1-based port) from the file; applies the task tag to the INFO name. The
// fault: kExitNoConfig when the file is not there or cannot be opened (the
// messages already shown), the I/O error stop on a read that fails.
Fault ReadSettings();

// A line of vortane.cfg that the reader named (a value that is no number or
// out of its range, an unknown keyword): its number and what was said of it,
// without the file and line ("Unknown setting, ignored: WIAT 20").
struct NamedLine {
  int number;
  std::string text;
};

// The lines the last ReadSettings named, in file order; at most
// kMaxNamedLines of them.
const std::vector<NamedLine>& NamedConfigLines();
constexpr size_t kMaxNamedLines = 1000;

// The lines of vortane.cfg whose values of WAIT, PORT and LEVEL are in force,
// 0 for a value that no line set (the default, or PORT from /P).
struct ValueLines {
  int wait = 0;
  int port = 0;
  int level = 0;
};
const ValueLines& ConfigValueLines();

// The INFO name with the two characters before the dot of its file name
// replaced by `tag`.
std::string ApplyTaskTag(const std::string& info, const std::string& tag);

}  // namespace vortane
