// The exit routine.
#include "run/exit.h"

#include "console/log.h"
#include "console/screen.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "run/state.h"

namespace vortane {

RunState g_run;

void ExitProgram(uint8_t code) {
  if (g_run.DebugMode) CloseTrace();
  CloseLog();
  SetTextColor(kLightGrey);
  if (g_run.PortActive && ThePort()) {
    ThePort()->Release();
    g_run.PortActive = false;
  }
  EndProcess(code);
}

}  // namespace vortane
