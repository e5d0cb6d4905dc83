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
  // system's clock, and what the end of the process puts right. main never
  // returns, so both live until the process has ended, the mirror's restore
  // of the terminal being the console's last use.
  static vortane::Console console;
  console.clock = &vortane::SystemClock();
  vortane::WayOut way_out;
  vortane::EndProcessAs(console, vortane::RunVortane(console, argc, argv, vortane::Line{}, &way_out));
}
