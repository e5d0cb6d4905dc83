// The serial port a run uses, zero-based: 0 is COM1, 1 is COM2. The command
// line's /P and the configuration's PORT name it by its 1-based number; the
// run turns that number into a Port once, where the two are combined
// (vortane/command_line.h), and everything after takes the Port.
#pragma once

#include <cstdint>

namespace vortane {

struct Port {
  uint16_t index = 0;

  // Only COM1 and COM2 can be used.
  bool supported() const { return index <= 1; }
  // The 1-based number the sysop wrote (/P0 gives 0 back).
  uint16_t number() const { return static_cast<uint16_t>(index + 1); }
};

// The port that the 1-based `number` names; 0 names no port a run can use.
inline Port PortNumbered(uint16_t number) { return Port{static_cast<uint16_t>(number - 1)}; }

}  // namespace vortane
