// The end of a vortane run. Every step below returns a Fault; the run turns the
// one that ends it into a RunOutcome through the exit routine, and returns that
// to main, which ends the process with it here (`EndProcessAs`): the one place
// the process ends, called only by the programs' main files. A stop signal and
// a failed write to the log, the trace or the console reach it the same way,
// as the Fault the waits and the step boundaries return.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/exit.h"
#include "core/fault.h"
#include "core/user_record.h"
#include "platform/process.h"

namespace vortane {

struct Console;

// How a run (or one of the checks) ended: the exit code, or the I/O error stop
// on a file with the system's error number (`io_err` not 0), and the lines for
// standard error that say why, written after the terminal is put back.
struct [[nodiscard]] RunOutcome {
  int code = 0;
  std::string io_file;
  int io_err = 0;
  EndNotes notes;
  // For the rehearsal's report: the last-caller file the run used, and the
  // caller's record as the run first read it (none when it was not read).
  std::string info_file;
  std::optional<UserRecord> first_read;
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

// An outcome that ends with `code`.
inline RunOutcome EndsWith(int code) { return RunOutcome{code, {}, 0, {}, {}, {}}; }

// The exit routine. Closes the trace and the log, sets the text colour back to
// light grey, releases the port when it was activated, and returns the outcome
// `code` with the run's `notes`. A run that ends on a set-up fault
// (`EndsOnSetUpFault`) while no screen is drawn (standard output is not a
// terminal) also has the messages it showed written as plain lines on standard
// error, ahead of the notes that say why (a note that is one of them is not
// repeated).
RunOutcome ExitProgram(Console& console, uint8_t code, EndNotes notes = {});

// The outcome of a run that ended as `fault` says (or as the failed write to
// the log, the trace or the console kept before it, which comes first): the
// exit routine with its code, or the I/O error stop naming its file and the
// system's reason (the log stays open for its line), or the stop by a signal,
// taken here: a log line that says so, DTR dropped once a dial has gone out,
// and the exit routine with 128 + the signal's number; the program's own stop
// is the exit routine with its code. No fault is a normal end (code 0). The
// outcome's notes are the run's `notes` gathered so far, then the faults'.
RunOutcome EndRun(Console& console, const Fault& fault, EndNotes notes = {});

// Ends the process as `outcome` says: the restore hooks, the outcome's notes, and
// the I/O error stop's line (also in the console's log, when it is open) or the
// exit code. Only main calls it, with the console of the run.
[[noreturn]] void EndProcessAs(Console& console, const RunOutcome& outcome);
// All that EndProcessAs does but ending the process, for vortsim, which writes
// its report after it; returns the exit code.
int CloseProcessAs(Console& console, const RunOutcome& outcome);

// Releases the port when the run activated it, once: the exit routine does,
// and so do the held hosts before they get the line back.
void ReleasePort();

}  // namespace vortane
