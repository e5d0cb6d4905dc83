// The port operations over the process-wide port.
#include "modem/line_port.h"

#include <string>

#include "console/screen.h"
#include "console/write_fault.h"
#include "platform/serial_port.h"

namespace vortane {

bool LineOpen() { return ThePort() && ThePort()->Open(); }

void LineRelease() {
  if (ThePort()) ThePort()->Release();
}

void LineSend(uint8_t ch) {
  // Once a run must end (a failed write to the log, the trace or the screen,
  // or a stop), nothing more reaches the line: the next step returns why.
  if (PendingFault()) return;
  ThePort()->Send(ch);
  ModemWindowWrite(std::string(1, static_cast<char>(ch)));
}

uint8_t LineReceive() { return LineDataReady() ? ThePort()->Receive() : 0; }

bool LineCarrier() { return ThePort()->Carrier(); }

bool LineDataReady() { return ThePort()->DataReady(); }


}  // namespace vortane
