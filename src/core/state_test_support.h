// Test support, included by tests only: the record of what the way out
// restores on the line set back to its start values before every test (see
// platform/env_test_support.h).
#pragma once
#include "platform/env_test_support.h"
#include "platform/line_to_restore.h"

namespace vortane::testenv {

inline const bool kCoreStateHooks = AddStateHooks(
    [] { TheLineToRestore() = LineToRestore{}; },
    nullptr);

}  // namespace vortane::testenv
