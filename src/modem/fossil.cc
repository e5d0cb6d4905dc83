// The port operations over the process-wide port.
#include "modem/fossil.h"

#include <string>

#include "console/screen.h"
#include "console/write_fault.h"
#include "platform/serial_port.h"

namespace vortane {

// With no port set the null test decides first, and the result is false.
bool FossilInit() { return ThePort() && ThePort()->Open(); }

void FossilDeinit() {
  if (ThePort()) ThePort()->Release();
}

void FossilSendChar(uint8_t ch) {
  // Once a run must end (a failed write to the log, the trace or the screen,
  // or a stop), nothing more reaches the line: the next step returns why.
  if (PendingFault()) return;
  ThePort()->Send(ch);
  ModemWindowWrite(std::string(1, static_cast<char>(ch)));
}

// Receive is called only when a byte is waiting.
uint8_t FossilReceiveChar() { return FossilDataReady() ? ThePort()->Receive() : 0; }

bool FossilCarrier() { return ThePort()->Carrier(); }

bool FossilDataReady() { return ThePort()->DataReady(); }


}  // namespace vortane
