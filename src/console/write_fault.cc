// The handler of a failed write, and the fault kept when there is none.
#include "console/write_fault.h"

namespace vortane {
namespace {

void (*g_handler)(const Fault&) = nullptr;

Fault& Kept() {
  static Fault kept;
  return kept;
}

}  // namespace

void SetWriteFaultHandler(void (*handler)(const Fault& fault)) { g_handler = handler; }

void ReportWriteFault(const Fault& fault) {
  if (g_handler) g_handler(fault);
  if (!Kept()) Kept() = fault;
}

const Fault& KeptWriteFault() { return Kept(); }

void ClearWriteFault() { Kept() = NoFault(); }

}  // namespace vortane
