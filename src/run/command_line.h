// The command line of vortane: /D turns the debug trace on, /P and a digit
// chooses the port, /T and a number chooses the last-caller file of a node.
// Switch letters are matched without regard to case; anything else is ignored.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// Two upper-case hexadecimal digits of the low byte of `value`: 1 gives 01,
// -1 gives FF, 256 gives 00.
std::string HexByte(int16_t value);

// Examines the parameters in order and sets DebugMode, PortNumber,
// PortFromCommandLine, TaskTag and TaskHex of the run state.
void ExamineCommandLine(int argc, const char* const* argv);

}  // namespace vortane
