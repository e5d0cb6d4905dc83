// Test support, included by tests only: the run state set
// back to its start values before every test (see platform/env_test_support.h).
#pragma once

#include "core/state.h"
#include "platform/env_test_support.h"

namespace vortane::testenv {

inline const bool kCoreStateHooks = AddStateHooks(
    [] { g_run = RunState{}; },
    nullptr);

}  // namespace vortane::testenv
