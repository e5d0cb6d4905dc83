// Start-up in its fixed order, the callback run, and the end of the run.
#include "run/vortane.h"

#include "config/reader.h"
#include "config/settings.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "run/command_line.h"
#include "run/exit.h"
#include "run/state.h"

namespace vortane {
namespace {

const char* const kOnlyCom1Com2 = "Sorry but only Com1 and Com2 are supported. ABORTING!";

}  // namespace

void RunVortane(int argc, const char* const* argv) {
  TerminalAttach();
  SelectWindow(kFullScreen);
  ClearWindow();
  g_run = RunState{};
  g_settings = Settings{};
  g_log = LogState{};

  ExamineCommandLine(argc, argv);
  if (g_run.DebugMode) OpenTrace();
  ReadSettings();
  g_run.PortNumber = static_cast<uint16_t>(g_run.PortNumber - 1);
  OpenLog();
  if (!g_log.SharedLog) LogWrite(LogStamp() + " =-=-=-=-=-=-= Vortane  " + "v2.01\xEE" + " =-=-=-=-=-=-=");

  if (g_run.PortNumber > 1) {
    TraceWrite(kOnlyCom1Com2);
    StatusWrite(std::string(kOnlyCom1Com2) + "\n\r");
    LogWrite(LogStamp() + " " + kOnlyCom1Com2);
    ExitProgram(kExitNoPort);
  }

  // The serial port and the callback run come next.
  ExitProgram(kExitNormal);
}

}  // namespace vortane
