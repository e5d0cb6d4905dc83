// Test support, included by tests only: the caller data and the record of what
// the way out restores on the line set back to their start values before every
// test (see platform/env_test_support.h).
#pragma once

#include "core/caller_state.h"
#include "platform/env_test_support.h"
#include "platform/line_to_restore.h"

namespace vortane::testenv {

inline const bool kCoreStateHooks = AddStateHooks(
    [] {
      TheLineToRestore() = LineToRestore{};
      g_caller = CallerState{};
    },
    nullptr);

}  // namespace vortane::testenv
