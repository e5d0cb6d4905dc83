// Test support for the simulated line: the few moves the program makes on a
// port (send a string byte by byte, poll for what arrives with a short idle wait
// between passes, wait for the carrier), so the simulator's tests read like the
// program's own loops. Header only; used by tests.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/serial_port.h"
#include "sim/virtual_clock.h"

namespace vortane {

inline void SendText(SerialPort& port, std::string_view text) {
  for (char c : text) port.Send(static_cast<uint8_t>(c));
}

// Collects what arrives for `ms` of virtual time, polling the way the program
// does; stops early once the text collected contains `until` (when given).
inline std::string ReadFor(SerialPort& port, VirtualClock& clock, int64_t ms, std::string_view until = {}) {
  std::string got;
  const int64_t end = clock.ElapsedMs() + ms;
  while (true) {
    while (port.DataReady()) got.push_back(static_cast<char>(port.Receive()));
    if (!until.empty() && got.find(until) != std::string::npos) break;
    if (clock.ElapsedMs() >= end) break;
    clock.Idle(10);
  }
  return got;
}

// Polls until the carrier is `on`, for at most `ms`; whether it got there.
inline bool WaitCarrier(SerialPort& port, VirtualClock& clock, bool on, int64_t ms) {
  const int64_t end = clock.ElapsedMs() + ms;
  while (port.Carrier() != on && clock.ElapsedMs() < end) clock.Idle(10);
  return port.Carrier() == on;
}

}  // namespace vortane
