// Test support, included by tests only: the settings, and the state of every
// folder below this one, set back to their start values before every test (see
// platform/env_test_support.h).
#pragma once

#include "config/settings.h"
#include "console/state_test_support.h"
#include "core/state_test_support.h"

namespace vortane::testenv {

inline const bool kConfigStateHooks = AddStateHooks([] { g_settings = Settings{}; }, nullptr);

}  // namespace vortane::testenv
