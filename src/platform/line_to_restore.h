// What the way out must put right on the serial line, beside the restore hooks
// of platform/process.h (the terminal, the port's settings, the held hosts):
// whether the port was activated, so the exit routine releases it, and whether
// a dial command has gone to the modem, so a stop hangs up first. It is
// process-wide because the stop path reads it wherever the run was stopped;
// the run writes it as the port opens and a dial goes out, and nothing else
// does.
#pragma once

namespace vortane {

struct LineToRestore {
  // The port has been activated.
  bool port_active = false;
  // A dial command has gone to the modem: from then on a stop hangs up first,
  // or the modem would go on dialling (or stay on line with whoever answered).
  bool dialled = false;
};

// The one record of the process.
LineToRestore& TheLineToRestore();

}  // namespace vortane
