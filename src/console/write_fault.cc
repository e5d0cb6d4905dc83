// The kept write fault, and the fault a step boundary returns.
#include "console/write_fault.h"

#include "platform/process.h"

namespace vortane {
namespace {

Fault& Kept() {
  static Fault kept;
  return kept;
}

}  // namespace

void ReportWriteFault(const Fault& fault) {
  if (!Kept()) Kept() = fault;
}

const Fault& KeptWriteFault() { return Kept(); }

void ClearWriteFault() { Kept() = NoFault(); }

Fault PendingFault() {
  if (Kept()) return Kept();
  if (!StopPending()) return NoFault();
  if (const int signo = PendingStopSignal()) return StoppedBy(signo);
  return StopAsked(static_cast<uint8_t>(RequestedStopCode()));
}

}  // namespace vortane
