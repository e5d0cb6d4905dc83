// Test support: a fault a step returned, ended as the run's top ends it, so a
// test sees the exit code and the last messages the run would give: the I/O
// error stop, or the messages of a set-up fault on standard error when no
// screen is drawn and the log closed. The run's own exit routine stands above
// this folder; what it does besides (the trace, the port) no test here needs.
#pragma once

#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/exit.h"
#include "core/fault.h"
#include "platform/process.h"
#include "platform/env_test_support.h"

namespace vortane::testenv {

// The exit code the run ends with on `fault`; -1 when there is none.
inline int ExitCodeOfFault(const Fault& fault) {
  if (!fault) return -1;
  return ExitCodeOf([&] {
    if (fault.kind == Fault::kIoError) IoErrorStop(fault.file, fault.err);
    if (EndsOnSetUpFault(fault.code) && !TerminalMirrored()) AddEndNotesFirst(MessageLines());
    CloseLog();
    EndProcess(fault.code);
  });
}

}  // namespace vortane::testenv
