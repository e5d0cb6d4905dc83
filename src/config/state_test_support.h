// Test support, included by tests only: the state of every folder below this
// one set back to its start values before every test (see
// platform/env_test_support.h). config/ itself keeps no state: the settings
// are a value the reader returns, and the console is the test's own
// (console/console_test_support.h).
#pragma once

#include "console/console_test_support.h"
