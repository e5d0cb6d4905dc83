// The kept write fault, and the fault a step boundary returns.
#include "console/write_fault.h"

#include "console/console.h"
#include "platform/process.h"

namespace vortane {

void ReportWriteFault(Console& console, const Fault& fault) {
  if (!console.write_fault) console.write_fault = fault;
}

const Fault& KeptWriteFault(const Console& console) { return console.write_fault; }

void ClearWriteFault(Console& console) { console.write_fault = NoFault(); }

Fault PendingFault(const Console& console) {
  if (console.write_fault) return console.write_fault;
  if (!StopPending()) return NoFault();
  if (const int signo = PendingStopSignal()) return StoppedBy(signo);
  return StopAsked(static_cast<uint8_t>(RequestedStopCode()));
}

}  // namespace vortane
