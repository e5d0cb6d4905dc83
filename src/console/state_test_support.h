// Test support, included by tests only: the log, the trace, the local screen and
// the kept write fault set back to their start values before every test, and the log and the trace
// closed after it (see platform/env_test_support.h).
#pragma once

#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "platform/env_test_support.h"

namespace vortane::testenv {

inline const bool kConsoleStateHooks = AddStateHooks(
    [] {
      g_log = LogState{};
      g_screen = Screen{};
      ClearWriteFault();
    },
    [] {
      CloseTrace();
      CloseLog();
      TerminalDetach();
    });

}  // namespace vortane::testenv
