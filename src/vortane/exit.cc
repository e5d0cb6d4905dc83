// The exit routine, the end of a run by its fault, and the stop on a failed
// write.
#include "vortane/exit.h"

#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "platform/process.h"
#include "modem/fossil.h"
#include "platform/line_to_restore.h"
#include "vortane/held_hosts.h"

namespace vortane {

void ExitProgram(uint8_t code) {
  // Held hosts get the line back first, so the trace still names each one.
  LetHostsBack();
  // A BBS or a script that starts vortane with its output redirected sees no
  // screen; what the screen said goes to standard error instead.
  if (EndsOnSetUpFault(code) && !TerminalMirrored()) AddEndNotesFirst(MessageLines());
  CloseTrace();
  CloseLog();
  SetTextColor(kLightGrey);
  ReleasePort();
  EndProcess(code);
}

void ReleasePort() {
  LineToRestore& line = TheLineToRestore();
  if (!line.port_active) return;
  FossilDeinit();
  line.port_active = false;
}

void EndRun(const Fault& fault) {
  if (fault.kind == Fault::kIoError) IoErrorStop(fault.file, fault.err);
  ExitProgram(fault.kind == Fault::kExitCode ? fault.code : uint8_t{kExitNormal});
}

void StopOnWriteFault() { SetWriteFaultHandler(EndRun); }

}  // namespace vortane
