// Setting the run's state to its start values.
#include "vortane/fresh_state.h"

#include "config/reader.h"
#include "config/settings.h"
#include "console/log.h"
#include "core/state.h"
#include "vortane/command_line.h"

namespace vortane {

void FreshRunState() {
  g_run = RunState{};
  g_settings = Settings{};
  g_log = LogState{};
}

Fault FreshSettings(int argc, const char* const* argv) {
  FreshRunState();
  ExamineCommandLine(argc, argv);
  return ReadSettings();
}

}  // namespace vortane
