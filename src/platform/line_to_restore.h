// What the way out must put right on the serial line, beside the restore hooks
// of platform/process.h (the terminal, the port's settings, the held hosts):
// the port that was activated and the clock its run waits on, so the exit
// routine releases it (and a stop drops DTR on it), and whether
// a dial command has gone to the modem, so a stop hangs up first. It is
// process-wide because the stop path reads it wherever the run was stopped;
// the run writes it as the port opens and a dial goes out, and nothing else
// does.
#pragma once

#include "platform/clock.h"
#include "platform/serial_port.h"

namespace vortane {

struct LineToRestore {
  // The port has been activated.
  bool port_active = false;
  // The activated port and the clock of its run; nullptr before.
  SerialPort* port = nullptr;
  Clock* clock = nullptr;
  // A dial command has gone to the modem: from then on a stop hangs up first,
  // or the modem would go on dialling (or stay on line with whoever answered).
  bool dialled = false;
};

// The one record of the process.
LineToRestore& TheLineToRestore();

}  // namespace vortane
