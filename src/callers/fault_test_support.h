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
#include "core/exit.h"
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
  return ExitCodeOf([&] {
    if (fault.kind == Fault::kIoError) {
      // The I/O error stop's lines in the log, as the run's way out writes them.
      const std::string link = fault.err == EACCES ? ForeignLinkNote(fault.file) : "";
      if (!link.empty()) LogIoStop(console, fault.file, link);
      LogIoStop(console, fault.file, "I/O error on " + fault.file + ": " + strerror(fault.err));
      IoErrorStop(fault.file, fault.err, fault.notes);
    }
    EndNotes notes;
    if (EndsOnSetUpFault(fault.code) && !TerminalMirrored(console)) notes = MessageLines(console.screen);
    for (const std::string& note : fault.notes)
      if (std::find(notes.begin(), notes.end(), note) == notes.end()) notes.push_back(note);
    CloseLog(console);
    EndProcess(fault.code, notes);
  });
}

}  // namespace vortane::testenv
