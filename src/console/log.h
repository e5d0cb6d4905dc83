// The activity log and the debug trace.
//
// Every log line is a stamp (date and time, in one of three layouts) followed by
// a message that begins with a blank. The trace ("vortane.deb", only with /D)
// holds plain lines without a stamp. Both files are opened once for the run,
// appended to when they exist, and each line reaches the file with a single
// append write, so nothing logged is lost if the process dies and programs that
// share one log never interleave inside a line. (A process killed in the very
// moment of a write that crosses a page of the file can leave a line cut; the
// next run ends it before it writes, in its own log and in the trace.)
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/fault.h"

namespace vortane {

constexpr const char* kTraceFileName = "vortane.deb";
constexpr const char* kDefaultLogFileName = "vortane.log";

// The log's settings, as vortane.cfg gives them: MAXILOG, and the shared log
// it may name.
struct LogSettings {
  // The day-and-month stamp.
  bool maxi_log = false;
  // MAXILOG named a log other than VORTANE.LOG, shared with other programs:
  // each stamp carries the program tag and no start banner is written.
  bool shared_log = false;
  std::string file_name = kDefaultLogFileName;
};

struct LogState {
  LogSettings settings;

  int log_fd = -1;
  std::string log_path;
  int trace_fd = -1;
  std::string trace_path;
  // Messages written before the log was open, for LogHeldLines.
  std::vector<std::string> held;
};

struct Console;

// The date "91/3/5  " (or, with MAXILOG, "+ 05 Mar ") and the time
// "14:02:09" on the console's clock, with " VTN " behind it on a shared log.
std::string LogStamp(const Console& console);
// Writes one line to the console's log. A write that fails is kept as the
// console's write fault (console/write_fault.h). Every control character in
// the text (00h to 1Fh, 7Fh) becomes a blank, so text from a record, a table
// or a caller can never forge a log line or drive the terminal of whoever
// reads the log. The console's log line observer sees the line once it is in
// the file.
void LogWrite(Console& console, const std::string& text);
// The same for a line stamped now: the stamp, then `message` (which begins
// with a blank).
void LogLine(Console& console, const std::string& message);
// A message (beginning with a blank) for the log that may come before the log
// is open, such as an ignored configuration line: written at once when the log
// is open, otherwise held until LogHeldLines. The stamp is made when the line
// is written, so it has the layout the configuration chose.
void LogLater(Console& console, const std::string& message);
// Writes the held messages, once the log is open.
void LogHeldLines(Console& console);
// Writes one line to the trace when it is open; does nothing otherwise. Control
// characters become blanks, as in the log: the modem traffic shown in the trace
// has its CRs and LFs as blanks.
void TraceWrite(Console& console, const std::string& text);
// A standard stream the console wrote to was given up (platform/stream_write.h):
// `line` says so in the log (held until it is open) and in the trace.
void LogStreamLoss(Console& console, const std::string& line);
// The I/O error stop's `line` about `file`, in the log where the rest of the
// run is, unless the log is what failed or is not open. One try: a failure
// here changes nothing.
void LogIoStop(Console& console, const std::string& file, const std::string& line);
// "TRUE" or "FALSE", as the trace writes truth values.
const char* TruthText(bool value);

// Opens the trace and writes its header (47 "=" for a new file, 46 when
// appending). The stamp is always the plain one here. A file that cannot be
// opened or created is the I/O error stop's fault.
Fault OpenTrace(Console& console);
// Puts `settings` in force for the log the run opens.
void UseLogSettings(Console& console, const LogSettings& settings);
// Forgets the log and the trace of an earlier run on this console (both
// closed) and every line held for the log: a run starts from nothing.
void FreshLog(Console& console);
// Opens the log named by the settings' file name; a fault as OpenTrace.
Fault OpenLog(Console& console);
void CloseTrace(Console& console);
void CloseLog(Console& console);

}  // namespace vortane
