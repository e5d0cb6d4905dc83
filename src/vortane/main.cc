// Entry point of vortane.
#include "console/console.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "vortane/exit.h"
#include "vortane/vortane.h"

int main(int argc, char** argv) {
  // Before anything is read: the run holds the caller's stored password.
  vortane::KeepMemoryPrivate();
  // The run's console: the log, the trace and the screen, stamped on the
  // system's clock. It lives until the process has ended, the mirror's
  // restore of the terminal being its last use.
  static vortane::Console console;
  console.clock = &vortane::SystemClock();
  vortane::EndProcessAs(console, vortane::RunVortane(console, argc, argv));
}
