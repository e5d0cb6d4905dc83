// The command line of vortane: /D turns the debug trace on, /E leaves the
// errorlevel program, /H holds the host that started the run off the line, /P
// and a digit chooses the port, /T and a number chooses the last-caller file
// of a node. Switch letters are matched without regard to case; anything else
// is ignored.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// Two upper-case hexadecimal digits of the low byte of `value`: 1 gives 01,
// -1 gives FF, 256 gives 00.
std::string HexByte(int16_t value);

// Examines the parameters in order and sets DebugMode, ErrorlevelProgram,
// HoldHost, PortNumber, PortFromCommandLine, TaskTag and TaskHex of the run
// state.
void ExamineCommandLine(int argc, const char* const* argv);

// The errorlevel program's name for the task tag `tag`, by the rule of the
// last-caller file: VORTEXIT.COM without a node, VORTEX01.COM for node 1,
// VORTEX0A.COM for node 10. The tag "er" (/T0, /T256, a /T without a valid
// number) is no node, as it leaves LASTUSER.BBS as it is: VORTEXIT.COM.
std::string ErrorlevelProgramName(const std::string& tag);

}  // namespace vortane
