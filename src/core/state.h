// The run state of one vortane run: what the command line chose, and the state
// of the port that the exit routine reads. One process-wide instance, set to
// its start values before the command line is read; tests create it afresh.
#pragma once

#include <cstdint>
#include <string>

namespace vortane {

struct RunState {
  // /D: the debug trace is written.
  bool DebugMode = false;
  // /E: the errorlevel program is left in the folder.
  bool ErrorlevelProgram = false;
  // 1-based (from /P or PORT) until the configuration has been read, then
  // zero-based: 0 is COM1, 1 is COM2.
  uint16_t PortNumber = 0;
  // A valid /P was given: the configuration's PORT is not used.
  bool PortFromCommandLine = false;
  // From /T: replaces the two characters before the dot of the INFO name.
  std::string TaskTag;
  // The two hexadecimal digits of the last valid /T number.
  std::string TaskHex;
  // /H: the processes that started the run and have the line open (a DOS
  // emulator) are held off the line while the run has it.
  bool HoldHost = false;
  // The port has been activated, so the exit routine releases it.
  bool PortActive = false;
  // A dial command has gone to the modem: from then on a stop hangs up first,
  // or the modem would go on dialling (or stay on line with whoever answered).
  bool Dialled = false;
};

extern RunState g_run;

}  // namespace vortane
