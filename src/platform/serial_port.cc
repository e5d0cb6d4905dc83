// The process-wide port.
#include "platform/serial_port.h"

namespace vortane {
namespace {
SerialPort* g_port = nullptr;
}

SerialPort* ThePort() { return g_port; }
void SetPort(SerialPort* port) { g_port = port; }

}  // namespace vortane
