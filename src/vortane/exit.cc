// The exit routine and the end of a run by its fault.
#include "vortane/exit.h"

#include <string.h>

#include <algorithm>
#include <cerrno>
#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "console/write_fault.h"
#include "modem/line.h"
#include "modem/line_port.h"
#include "platform/line_to_restore.h"
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/write_path.h"
#include "vortane/held_hosts.h"

namespace vortane {

namespace {

// The screen's messages first, then the notes that are not one of them.
EndNotes MessagesThenNotes(const std::vector<std::string>& messages, const EndNotes& notes) {
  EndNotes lines = messages;
  for (const std::string& note : notes)
    if (std::find(messages.begin(), messages.end(), note) == messages.end()) lines.push_back(note);
  return lines;
}

// The I/O error stop's lines in the log, which stays open for them: the link
// that refused the file and its owner first, when that was why, then the file
// and the system's reason.
void LogIoStopLines(Console& console, const RunOutcome& outcome) {
  const std::string link = outcome.io_err == EACCES ? ForeignLinkNote(outcome.io_file) : "";
  if (!link.empty()) LogIoStop(console, outcome.io_file, link);
  LogIoStop(console, outcome.io_file, "I/O error on " + outcome.io_file + ": " + strerror(outcome.io_err));
}

}  // namespace

RunOutcome ExitProgram(Console& console, uint8_t code, EndNotes notes) {
  // Held hosts get the line back first, so the trace still names each one.
  LetHostsBack(console);
  // A BBS or a script that starts vortane with its output redirected sees no
  // screen; what the screen said goes to standard error instead.
  if (EndsOnSetUpFault(code) && !TerminalMirrored(console))
    notes = MessagesThenNotes(MessageLines(console.screen), notes);
  CloseTrace(console);
  CloseLog(console);
  SetTextColor(console, kLightGrey);
  ReleasePort();
  RunOutcome outcome = EndsWith(code);
  outcome.notes = std::move(notes);
  return outcome;
}

void ReleasePort() {
  LineToRestore& open = TheLineToRestore();
  if (!open.port_active) return;
  LineRelease(Line{open.port, open.clock, nullptr});
  open.port_active = false;
}

// A stop by signal ends the run through the exit routine, so the log and the
// port are closed and the terminal is put back. The log says why the run ended
// there. Once a dial command has gone out, DTR is dropped first: the modem
// hangs up instead of dialling on after the run has ended.
// The program's own stop (vortsim's rehearsal limit) is the exit routine with
// its code.
RunOutcome EndStopped(Console& console, const Fault& stop, EndNotes notes) {
  (void)TakeStop();
  if (stop.err == 0) return ExitProgram(console, stop.code, std::move(notes));
  const int signo = stop.err;
  LogWrite(console, LogStamp(console) + " Stopped by signal " + std::to_string(signo) + " (" + strsignal(signo) + ").");
  LineToRestore& open = TheLineToRestore();
  if (open.dialled && open.port_active && open.port) {
    open.dialled = false;
    // The stop has been taken: a second one cuts this wait short, and the
    // run goes on to its end.
    (void)LowerDtr(Line{open.port, open.clock, nullptr, &console});
  }
  return ExitProgram(console, static_cast<uint8_t>(128 + signo), std::move(notes));
}

RunOutcome EndRun(Console& console, const Fault& step_fault, EndNotes notes) {
  // A failed write to the log, the trace or the console came first, whatever
  // the step returned after it; it is taken here, so the I/O error stop's own
  // line can still reach the log. What either says is written all the same.
  const Fault kept = KeptWriteFault(console);
  const Fault& fault = kept ? kept : step_fault;
  ClearWriteFault(console);
  notes.insert(notes.end(), kept.notes.begin(), kept.notes.end());
  // The step may have handed the kept fault up itself.
  if (!(step_fault == kept)) notes.insert(notes.end(), step_fault.notes.begin(), step_fault.notes.end());
  if (fault.kind == Fault::kIoError) return RunOutcome{kIoErrorExitCode, fault.file, fault.err, std::move(notes), {}, {}};
  if (fault.kind == Fault::kStopped) return EndStopped(console, fault, std::move(notes));
  return ExitProgram(console, fault.kind == Fault::kExitCode ? fault.code : uint8_t{kExitNormal}, std::move(notes));
}

int CloseProcessAs(Console& console, const RunOutcome& outcome) {
  if (outcome.io_err != 0) {
    LogIoStopLines(console, outcome);
    return CloseOnIoError(outcome.io_file, outcome.io_err, outcome.notes);
  }
  return CloseProcess(outcome.code, outcome.notes);
}

void EndProcessAs(Console& console, const RunOutcome& outcome) {
  if (outcome.io_err != 0) {
    LogIoStopLines(console, outcome);
    IoErrorStop(outcome.io_file, outcome.io_err, outcome.notes);
  }
  EndProcess(outcome.code, outcome.notes);
}

}  // namespace vortane
