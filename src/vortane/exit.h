// The end of a vortane run. Every step below returns a Fault; the run turns the
// one that ends it into a RunOutcome through the exit routine, and returns that
// to main, which ends the process with it here (`EndProcessAs`): the one place
// the process ends, called only by the programs' main files. A stop signal and
// a failed write to the log, the trace or the console reach it the same way,
// as the Fault the waits and the step boundaries return.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "core/exit_codes.h"
#include "core/fault.h"
#include "core/user_record.h"
#include "platform/clock.h"
#include "platform/errorlevel_program.h"
#include "platform/process.h"
#include "platform/serial_device.h"
#include "platform/serial_port.h"
#include "vortane/consoles.h"
#include "vortane/held_hosts.h"

namespace vortane {

struct Console;

// What the way out must put right on the serial line: the port that was
// activated and the clock its run waits on, so the exit routine releases it
// (and a stop drops DTR on it), and whether a dial command has gone to the
// modem, so a stop hangs up first.
struct LineToRestore {
  // The port has been activated.
  bool port_active = false;
  // The activated port and the clock of its run; nullptr before.
  SerialPort* port = nullptr;
  Clock* clock = nullptr;
  // A dial command has gone to the modem: from then on a stop hangs up first,
  // or the modem would go on dialling (or stay on line with whoever answered).
  bool dialled = false;
};

// What the end of the process must put right for a run (or the port check),
// made by main and living until the process ends: the terminal's keyboard,
// the real serial device, the line to restore and the hosts /H holds off it. A run that is handed none keeps one of its own, which it puts right
// as it returns.
struct WayOut {
  // The terminal's keyboard.
  Consoles consoles;
  // The real device of the port, once the run or the check has made it.
  std::unique_ptr<SerialDevice> device;
  LineToRestore line;
  HeldHosts held{{}, &line};
  WayOut() = default;
  WayOut(const WayOut&) = delete;
  WayOut& operator=(const WayOut&) = delete;
  // Held hosts get the line back first (the port released), then the device
  // is released as it goes.
  ~WayOut() {
    if (held.registered) LetHostsBack(&held);
  }
};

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
  // The errorlevel program the run keeps (/E): the end of the process writes
  // it with the code.
  ErrorlevelProgram errorlevel;
  friend bool operator==(const RunOutcome&, const RunOutcome&) = default;
};

// An outcome that ends with `code`.
inline RunOutcome EndsWith(int code) { return RunOutcome{code, {}, 0, {}, {}, {}, {}}; }

// The exit routine. Closes the trace and the log, sets the text colour back to
// light grey, releases the port when it was activated, and returns the outcome
// `code` with the run's `notes`. A run that ends on a set-up fault
// (`EndsOnSetUpFault`) while no screen is drawn (standard output is not a
// terminal) also has the messages it showed written as plain lines on standard
// error, ahead of the notes that say why (a note that is one of them is not
// repeated).
// `way_out`, when given, is the run's: its held hosts get the line back and its
// activated port is released.
RunOutcome ExitProgram(Console& console, uint8_t code, EndNotes notes = {}, WayOut* way_out = nullptr);

// The outcome of a run that ended as `fault` says (or as the failed write to
// the log, the trace or the console kept before it, which comes first): the
// exit routine with its code, or the I/O error stop naming its file and the
// system's reason (the log stays open for its line), or the stop by a signal,
// taken here: a log line that says so, DTR dropped once a dial has gone out,
// and the exit routine with 128 + the signal's number; the program's own stop
// is the exit routine with its code. No fault is a normal end (code 0). The
// outcome's notes are the run's `notes` gathered so far, then the faults'.
// `way_out` is the run's, as ExitProgram takes it.
RunOutcome EndRun(Console& console, const Fault& fault, EndNotes notes = {}, WayOut* way_out = nullptr);

// Ends the process as `outcome` says: the I/O error stop's line in the
// console's log (while it is open), the restore hooks, the errorlevel program
// written with the code, the outcome's notes, and the I/O error stop's line or
// the exit code. The notes and the line go to standard error as the console's
// record of the standard streams allows. Only main calls it, with the console of the run.
[[noreturn]] void EndProcessAs(Console& console, const RunOutcome& outcome);
// All that EndProcessAs does but ending the process, for vortsim, which writes
// its report after it; returns the exit code.
int CloseProcessAs(Console& console, const RunOutcome& outcome);

// The outcome with what the way out's port has to say at the end (a line
// given up for lost while a byte could not be sent) after its notes.
RunOutcome WithPortNotes(RunOutcome outcome, const WayOut& way_out);

// Releases the port of `line` when the run activated it, once: the exit
// routine does, and so do the held hosts before they get the line back.
void ReleasePort(LineToRestore* line);

}  // namespace vortane
