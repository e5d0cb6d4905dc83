// Test support: a fault a step returned, ended as the run's top ends it, so a
// test sees the exit code and the last messages the run would give: the I/O
// error stop, or the messages of a set-up fault on standard error when no
// screen is drawn and the log closed. The run's own exit routine stands above
// this folder; what it does besides (the trace, the port) no test here needs.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "core/exit_codes.h"
#include "core/fault.h"
#include "platform/env_test_support.h"
#include "platform/process.h"
#include "platform/write_path.h"

namespace vortane::testenv {

// The exit code the run ends with on `fault`, with the log and the screen of
// `console`; -1 when there is none. The fault's notes are written as the run
// writes them.
inline int ExitCodeOfFault(Console& console, const Fault& fault) {
  if (!fault) return -1;
  if (fault.kind == Fault::kIoError) {
    // The top logs the stop's lines while the log is open, then ends.
    const IoStopText text = IoStopLines(fault.file, fault.err);
    if (!text.link.empty()) LogIoStop(console, fault.file, text.link);
    LogIoStop(console, fault.file, text.line);
    return CloseOnIoError(&console.streams, fault.file, fault.err, fault.notes);
  }
  EndNotes notes;
  if (EndsOnSetUpFault(fault.code) && !TerminalMirrored(console)) notes = MessageLines(console.screen);
  for (const std::string& note : fault.notes)
    if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
  CloseLog(console);
  return CloseProcess(&console.streams, fault.code, notes);
}

}  // namespace vortane::testenv
