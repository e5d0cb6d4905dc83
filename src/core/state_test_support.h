// Test support, included by tests only: the run state and the caller data set
// back to their start values before every test (see platform/env_test_support.h).
#pragma once

#include "core/caller_state.h"
#include "core/state.h"
#include "platform/env_test_support.h"

namespace vortane::testenv {

inline const bool kCoreStateHooks = AddStateHooks(
    [] {
      g_run = RunState{};
      g_caller = CallerState{};
    },
    nullptr);

}  // namespace vortane::testenv
