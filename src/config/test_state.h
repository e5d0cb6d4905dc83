// Test support, included by tests only: the settings, and the state of every
// folder below this one, set back to their start values before every test (see
// platform/test_env.h).
#pragma once

#include "config/settings.h"
#include "console/test_state.h"
#include "core/test_state.h"

namespace vortane::testenv {

inline const bool kConfigStateHooks = AddStateHooks([] { g_settings = Settings{}; }, nullptr);

}  // namespace vortane::testenv
