// Setting the run's state to its start values.
#include "run/fresh_state.h"

#include "config/settings.h"
#include "console/log.h"
#include "core/caller_state.h"
#include "core/state.h"

namespace vortane {

void FreshRunState() {
  g_run = RunState{};
  g_settings = Settings{};
  g_log = LogState{};
  g_caller = CallerState{};
}

}  // namespace vortane
