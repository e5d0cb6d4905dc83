// Test support, included by tests only: the dial-back's state, and the state of
// every folder below this one, set back to their start values before every test
// (see platform/env_test_support.h). Tests of the folders above include this one.
#pragma once

#include "config/state_test_support.h"
#include "modem/dial_back.h"

namespace vortane::testenv {

inline const bool kModemStateHooks = AddStateHooks([] { g_dial = DialBackState{}; }, nullptr);

}  // namespace vortane::testenv
