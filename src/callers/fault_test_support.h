// Test support: a fault a step returned, ended the way the run's top ends it
// (EndRun), so a test sees the exit code and the last messages the run would
// give.
#pragma once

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
    ExitProgram(fault.code);
  });
}

}  // namespace vortane::testenv
