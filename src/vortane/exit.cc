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
#include "platform/process.h"
#include "platform/serial_port.h"
#include "platform/write_path.h"
#include "vortane/held_hosts.h"
#include "vortane/host_terminal.h"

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
  const IoStopText text = IoStopLines(outcome.io_file, outcome.io_err);
  if (!text.link.empty()) LogIoStop(console, outcome.io_file, text.link);
  LogIoStop(console, outcome.io_file, text.line);
}

}  // namespace

RunOutcome ExitProgram(Console& console, uint8_t code, EndNotes notes, WayOut* way_out) {
  // Held hosts get the line back first, so the trace still names each one.
  LetHostsBack(way_out ? &way_out->held : nullptr);
  // A stream set aside as a host's terminal takes the end notes now, whether
  // the host was held or not.
  TakeBackHostTerminals(console);
  // A BBS or a script that starts vortane with its output redirected sees no
  // screen; what the screen said goes to standard error instead.
  if (EndsOnSetUpFault(code) && !TerminalMirrored(console))
    notes = MessagesThenNotes(MessageLines(console.screen), notes);
  CloseTrace(console);
  CloseLog(console);
  SetTextColor(console, kLightGrey);
  if (way_out) ReleasePort(&way_out->line);
  RunOutcome outcome = EndsWith(code);
  outcome.notes = std::move(notes);
  return outcome;
}

void ReleasePort(LineToRestore* line) {
  if (!line->port_active) return;
  LineRelease(Line{line->port, line->clock, nullptr});
  line->port_active = false;
}

// A stop by signal ends the run through the exit routine, so the log and the
// port are closed and the terminal is put back. The log says why the run ended
// there. Once a dial command has gone out, DTR is dropped first: the modem
// hangs up instead of dialling on after the run has ended.
// The program's own stop (vortsim's rehearsal limit) is the exit routine with
// its code.
RunOutcome EndStopped(Console& console, const Fault& stop, EndNotes notes, WayOut* way_out) {
  (void)TakeStop();
  if (stop.err == 0) return ExitProgram(console, stop.code, std::move(notes), way_out);
  const int signo = stop.err;
  LogLine(console, " Stopped by signal " + std::to_string(signo) + " (" + strsignal(signo) + ").");
  LineToRestore* open = way_out ? &way_out->line : nullptr;
  if (open && open->dialled && open->port_active && open->port) {
    open->dialled = false;
    // The stop has been taken: a second one cuts this wait short, and the
    // run goes on to its end.
    (void)LowerDtr(Line{open->port, open->clock, nullptr, &console});
  }
  return ExitProgram(console, static_cast<uint8_t>(128 + signo), std::move(notes), way_out);
}

RunOutcome EndRun(Console& console, const Fault& step_fault, EndNotes notes, WayOut* way_out) {
  // A failed write to the log, the trace or the console came first, whatever
  // the step returned after it; it is taken here, so the I/O error stop's own
  // line can still reach the log. What either says is written all the same.
  const Fault kept = KeptWriteFault(console);
  const Fault& fault = kept ? kept : step_fault;
  ClearWriteFault(console);
  notes.insert(notes.end(), kept.notes.begin(), kept.notes.end());
  // The step may have handed the kept fault up itself.
  if (!(step_fault == kept)) notes.insert(notes.end(), step_fault.notes.begin(), step_fault.notes.end());
  if (fault.kind == Fault::kIoError) return RunOutcome{kIoErrorExitCode, fault.file, fault.err, std::move(notes), {}, {}, {}};
  if (fault.kind == Fault::kStopped) return EndStopped(console, fault, std::move(notes), way_out);
  return ExitProgram(console, fault.kind == Fault::kExitCode ? fault.code : uint8_t{kExitNormal}, std::move(notes),
                     way_out);
}

RunOutcome WithPortNotes(RunOutcome outcome, const WayOut& way_out) {
  const SerialPort* port = way_out.line.port ? way_out.line.port : way_out.device.get();
  const std::string note = port ? port->GivenUpNote() : "";
  if (!note.empty()) outcome.notes.push_back(note);
  return outcome;
}

int CloseProcessAs(Console& console, const RunOutcome& outcome) {
  const CodeRecorder recorder = ErrorlevelRecorder(outcome.errorlevel);
  if (outcome.io_err == 0) return CloseProcess(&console.streams, outcome.code, outcome.notes, recorder);
  LogIoStopLines(console, outcome);
  return CloseOnIoError(&console.streams, outcome.io_file, outcome.io_err, outcome.notes, recorder);
}

void EndProcessAs(Console& console, const RunOutcome& outcome) {
  const CodeRecorder recorder = ErrorlevelRecorder(outcome.errorlevel);
  if (outcome.io_err == 0) EndProcess(&console.streams, outcome.code, outcome.notes, recorder);
  LogIoStopLines(console, outcome);
  IoErrorStop(&console.streams, outcome.io_file, outcome.io_err, outcome.notes, recorder);
}

}  // namespace vortane
