// Reading "vortane.cfg" into the settings, once per run, after the command line
// and before the log is opened. A missing file ends the run with exit code 2.
#pragma once

#include <string>

namespace vortane {

// Fills g_settings (and the log style, the log name and, unless /P was given,
// the 1-based port) from the file; applies the task tag to the INFO name.
void ReadSettings();

// The INFO name with the two characters before the dot of its file name
// replaced by `tag`.
std::string ApplyTaskTag(const std::string& info, const std::string& tag);

}  // namespace vortane
