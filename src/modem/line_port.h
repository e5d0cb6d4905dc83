// The port operations the rest of vortane is written in: the presence test and
// release, sending and receiving one byte, the carrier and the receive
// status. They work on the run's port (ThePort), ask it afresh
// on every call and keep no state. Every byte sent is echoed into the local
// modem window, in the order sent; received bytes are echoed only where a caller
// chooses to.
#pragma once

#include <cstdint>

namespace vortane {

// The presence test: true when the port answers and is now in use.
bool LineOpen();
void LineRelease();
// Hands `ch` to the port (with or without a carrier) and echoes it locally;
// nothing while a fault is pending (console/write_fault.h).
void LineSend(uint8_t ch);
// One waiting byte, or NUL when nothing waits (a NUL from the line looks the
// same, and every caller drops it).
uint8_t LineReceive();
bool LineCarrier();
bool LineDataReady();

}  // namespace vortane
