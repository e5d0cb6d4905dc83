// The port operations the rest of vortane is written in: the presence test and
// release, sending and receiving one byte, the carrier and the receive
// status. They work on the port of the line they are given, ask it afresh on
// every call and keep no state. Every byte sent is echoed into the local
// modem window, in the order sent; received bytes are echoed only where a caller
// chooses to.
#pragma once

#include <cstdint>

#include "platform/clock.h"
#include "platform/keyboard.h"
#include "platform/serial_port.h"

namespace vortane {

struct Console;

// The line a run talks on: the port the modem is on, the clock its waits are
// measured on, the operator's keyboard, and the console its traffic is echoed
// to and its steps write. Made once where the program starts the run (the
// real device, clock and terminal; the simulated ones in the rehearsal and
// the tests) and handed to every step that talks or waits on it. None of them
// is owned.
struct Line {
  // The modem's port; nullptr until the run has chosen one.
  SerialPort* port = nullptr;
  // Never nullptr.
  Clock* clock = nullptr;
  // nullptr when the run has no keyboard (its standard input is the line, or
  // none was given).
  Keyboard* keyboard = nullptr;
  // Never nullptr in a run.
  Console* console = nullptr;
};

// The presence test: true when the port answers and is now in use.
bool LineOpen(const Line& line);
void LineRelease(const Line& line);
// Hands `ch` to the port (with or without a carrier) and echoes it locally;
// nothing while a fault is pending (console/write_fault.h).
void LineSend(const Line& line, uint8_t ch);
// One waiting byte, or NUL when nothing waits (a NUL from the line looks the
// same, and every caller drops it).
uint8_t LineReceive(const Line& line);
bool LineCarrier(const Line& line);
bool LineDataReady(const Line& line);

}  // namespace vortane
