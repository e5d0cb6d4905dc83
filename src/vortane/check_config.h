// vortane --check-config [/Pn] [/Tn]: the sysop's look over a BBS folder
// before the first caller meets it. vortane.cfg and the tables are read as a
// run reads them, and every line a run would ignore or that can never act is
// listed, one a line as "FILE:LINE: what" ("FILE: what" for a whole file):
// the configuration lines a run names, NUMBER.BAD, CALLXLAT.TXT and
// TRANSLAT.TXT lines that can never match or apply, settings that cannot
// work (a WAIT too short for a call-back, a port other than COM1 and COM2 or
// one without its device, a log that cannot be written), a file a run needs
// that is missing or unreadable. It writes nothing, opens no port and makes
// no log or trace.
#pragma once

#include <string>
#include <vector>

#include "config/reader.h"
#include "core/fault.h"
#include "vortane/command_line.h"
#include "vortane/exit.h"

namespace vortane {

struct Console;

// Exit code when something was found.
constexpr int kExitConfigFindings = 1;

// The shortest WAIT with which a call-back can connect: the caller's phone
// rings, his modem answers, and the two modems' handshake takes its time.
constexpr unsigned kShortestWait = 20;

// True when the command line asks for the configuration check.
bool WantsConfigCheck(int argc, const char* const* argv);

// What the check finds in the current folder, with the command line's
// `options` and what ReadSettings read into `config`; the lines as printed,
// without their line ends. A table that cannot be read to its end sets
// `*read_fault` (the I/O error stop the check ends with).
std::vector<std::string> ConfigFindings(Console& console, const Options& options, const Configuration& config,
                                        Fault* read_fault);

// Runs the check and returns how it ended, for main to end the process with: 0 when it finds nothing, 1 when it
// finds something, 2 without a vortane.cfg (as a run).
RunOutcome CheckConfig(Console& console, int argc, const char* const* argv);

}  // namespace vortane
