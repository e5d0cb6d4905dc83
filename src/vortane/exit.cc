// The exit routine, the end of a run by its fault, and the stop on a failed
// write.
#include "vortane/exit.h"

#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "platform/process.h"
#include "modem/fossil.h"
#include "core/state.h"
#include "vortane/held_hosts.h"

namespace vortane {

RunOutcome ExitProgram(uint8_t code) {
  // Held hosts get the line back first, so the trace still names each one.
  LetHostsBack();
  // A BBS or a script that starts vortane with its output redirected sees no
  // screen; what the screen said goes to standard error instead.
  if (EndsOnSetUpFault(code) && !TerminalMirrored()) AddEndNotesFirst(MessageLines());
  if (g_run.DebugMode) CloseTrace();
  CloseLog();
  SetTextColor(kLightGrey);
  ReleasePort();
  return EndsWith(code);
}

void ReleasePort() {
  if (!g_run.PortActive) return;
  FossilDeinit();
  g_run.PortActive = false;
}

RunOutcome EndRun(const Fault& fault) {
  if (fault.kind == Fault::kIoError) return RunOutcome{kIoErrorExitCode, fault.file, fault.err};
  return ExitProgram(fault.kind == Fault::kExitCode ? fault.code : uint8_t{kExitNormal});
}

int CloseProcessAs(const RunOutcome& outcome) {
  if (outcome.io_err != 0) return CloseOnIoError(outcome.io_file, outcome.io_err);
  return CloseProcess(outcome.code);
}

void EndProcessAs(const RunOutcome& outcome) {
  if (outcome.io_err != 0) IoErrorStop(outcome.io_file, outcome.io_err);
  EndProcess(outcome.code);
}

void StopOnWriteFault() {
  SetWriteFaultHandler([](const Fault& fault) { EndProcessAs(EndRun(fault)); });
}

}  // namespace vortane
