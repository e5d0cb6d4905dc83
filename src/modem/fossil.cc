// The port operations over the process-wide port.
#include "modem/fossil.h"

#include <string>

#include "console/screen.h"
#include "platform/serial_port.h"

namespace vortane {

bool FossilInit() { return ThePort() && ThePort()->Open(); }

void FossilDeinit() {
  if (ThePort()) ThePort()->Release();
}

void FossilSendChar(uint8_t ch) {
  ThePort()->Send(ch);
  ModemWindowWrite(std::string(1, static_cast<char>(ch)));
}

uint8_t FossilReceiveChar() { return FossilDataReady() ? ThePort()->Receive() : 0; }

bool FossilCarrier() { return ThePort()->Carrier(); }

bool FossilDataReady() { return ThePort()->DataReady(); }


}  // namespace vortane
