// Entry point of vortane.
#include "console/console.h"
#include "platform/clock.h"
#include "platform/process.h"
#include "vortane/exit.h"
#include "vortane/vortane.h"

int main(int argc, char** argv) {
  // Before anything is read: the run holds the caller's stored password.
  vortane::KeepMemoryPrivate();
  // The run's clock, whose idle waits the serial device wakes; the run's
  // console: the log, the trace and the screen, stamped on that clock; and
  // what the end of the process puts right. main never returns, so all three
  // live until the process has ended, the mirror's restore of the terminal
  // being the console's last use and the device's release the clock's.
  static vortane::RealClock clock;
  static vortane::Console console;
  console.clock = &clock;
  vortane::WayOut way_out;
  vortane::Line given;
  given.clock = &clock;
  vortane::EndProcessAs(console, vortane::RunVortane(console, argc, argv, given, &way_out));
}
