// The command line of vortane: /D turns the debug trace on, /E leaves the
// errorlevel program, /H holds the host that started the run off the line, /P
// and a digit chooses the port, /T and a number chooses the last-caller file
// of a node. Switch letters are matched without regard to case; anything else
// is ignored. The parameters are read once into `Options`, which the run
// hands on to the steps that use them.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

// What the command line chose.
struct Options {
  // /D: the debug trace is written.
  bool debug = false;
  // /E: the errorlevel program is left in the folder.
  bool errorlevel_program = false;
  // /H: the processes that started the run and have the line open (a DOS
  // emulator) are held off the line while the run has it.
  bool hold_host = false;
  // A valid /P was given: its digit, the 1-based port number, is used and the
  // configuration's PORT is not (the reader combines the two, config/reader.h).
  bool port_given = false;
  uint16_t port_number = 0;
  // From /T: replaces the two characters before the dot of the INFO name.
  std::string task_tag;
  // The two hexadecimal digits of the last valid /T number.
  std::string task_hex;
};

// Two upper-case hexadecimal digits of the low byte of `value`: 1 gives 01,
// -1 gives FF, 256 gives 00.
std::string HexByte(int16_t value);

// The parameters examined in order.
Options ParseCommandLine(int argc, const char* const* argv);

// The errorlevel program's name for the task tag `tag`, by the rule of the
// last-caller file: VORTEXIT.COM without a node, VORTEX01.COM for node 1,
// VORTEX0A.COM for node 10. The tag "er" (/T0, /T256, a /T without a valid
// number) is no node, as it leaves LASTUSER.BBS as it is: VORTEXIT.COM.
std::string ErrorlevelProgramName(const std::string& tag);

}  // namespace vortane
