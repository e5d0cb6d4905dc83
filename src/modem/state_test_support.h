// Test support, included by tests only: the state of every folder below this
// one set back to its start values before every test (see
// platform/env_test_support.h); the modem's own steps keep none between runs.
// Tests of the folders above include this one.
#pragma once

#include "config/state_test_support.h"
