// vortcfg: the operator answers thirteen questions and gets a new vortane.cfg
// in the current directory. It takes no command-line parameters apart from
// --help (or /?) and --version; any other parameter beginning with "-" ends it
// with the usage and code 64 before a question is asked.
#include <unistd.h>

#include "vortcfg/console_io.h"
#include "vortcfg/creator.h"
#include "console/program_info.h"
#include "platform/process.h"

namespace {

const char kUsage[] =
    "Usage: vortcfg\n"
    "       vortcfg --help | /? | --version\n"
    "\n"
    "Asks the questions of vortane's configuration and writes vortane.cfg in the\n"
    "current folder. The values of an existing file are shown in parentheses and\n"
    "kept by Enter; its other lines stay where they are. Answers can be piped in,\n"
    "one a line.\n"
    "\n"
    "Any other parameter beginning with - is refused (code 64) before a question\n"
    "is asked.\n"
    "The questions and the file it writes: man 8 vortcfg\n";

// Its long options besides --help and --version.
const char* const kOptions[] = {nullptr};

}  // namespace

int main(int argc, char** argv) {
  // vortcfg keeps no record of its standard streams: none of them is a serial
  // line, nor set aside, so the end writes standard error as it finds it.
  if (auto code = vortane::AnswerInfoRequest(argc, argv, "vortcfg", kUsage, kOptions))
    vortane::EndProcess(nullptr, *code);
  // SIGINT, SIGTERM and SIGHUP end the run with 128 + the signal's number,
  // SIGQUIT by the signal itself (with its core dump); the terminal is
  // restored and the old vortane.cfg left untouched.
  vortane::InstallStopSignals();
  vortane::Fault stop;
  const int code = vortane::RunCreator(STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO, &stop);
  if (stop.kind == vortane::Fault::kIoError) vortane::IoErrorStop(nullptr, stop.file, stop.err);
  if (stop.kind == vortane::Fault::kStopped) vortane::EndProcess(nullptr, vortane::TakeStop());
  vortane::EndProcess(nullptr, code);
}
