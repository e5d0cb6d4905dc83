// The port operations over the port of a line.
#include "modem/line_port.h"

#include <string>

#include "console/screen.h"
#include "console/write_fault.h"

namespace vortane {

bool LineOpen(const Line& line) { return line.port && line.port->Open(); }

void LineRelease(const Line& line) {
  if (line.port) line.port->Release();
}

void LineSend(const Line& line, uint8_t ch) {
  // Once a run must end (a failed write to the log, the trace or the screen,
  // or a stop), nothing more reaches the line: the next step returns why.
  if (PendingFault(*line.console)) return;
  line.port->Send(ch);
  ModemWindowWrite(*line.console, std::string(1, static_cast<char>(ch)));
}

uint8_t LineReceive(const Line& line) { return LineDataReady(line) ? line.port->Receive() : 0; }

bool LineCarrier(const Line& line) { return line.port->Carrier(); }

bool LineDataReady(const Line& line) { return line.port->DataReady(); }


}  // namespace vortane
