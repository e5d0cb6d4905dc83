// vortcfg: the operator answers thirteen questions and gets a new vortane.cfg
// in the current directory. It takes no command-line parameters.
#include <unistd.h>

#include "configtool/console_io.h"
#include "configtool/creator.h"
#include "platform/process.h"

namespace {

// A stop leaves the cursor behind the question; the shell's prompt goes on a
// fresh line.
void OnStop(int) {
  if (isatty(STDOUT_FILENO) == 1) vortane::ConsoleWrite(STDOUT_FILENO, "\n");
}

}  // namespace

int main() {
  // SIGINT, SIGTERM and SIGHUP end the run with 128 + the signal's number, the
  // terminal restored and the old vortane.cfg untouched.
  vortane::InstallStopSignals();
  vortane::SetStopHandler(OnStop);
  vortane::EndProcess(vortane::RunCreator(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO));
}
