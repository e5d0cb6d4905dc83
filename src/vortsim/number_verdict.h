// vortsim --number: what a run would do with one stored phone number, step by
// step (the repair, NUMBER.BAD, the other users, the translation and the
// distance, the outcome), read from the current folder as a run reads it, with
// no dialogue, no modem and no clock, and without writing or creating a file.
// The sysop's way to try NUMBER.BAD, CALLXLAT.TXT, TRANSLAT.TXT and
// CALL_LD.LST before a caller meets them.
#pragma once

#include <string>
#include <vector>

#include "core/fault.h"

namespace vortane {

struct Console;

// The verdict on `number` as the caller's stored number, with `switches` as
// vortane's command line (/T chooses the last-caller file). `*report` gets the
// lines to print; the result is the exit code the run would end with: 3, 4 or
// 5, or 0 when it would call back (or ask the caller for the number). Where
// the run would stop on its set-up first, that is the outcome, with the run's
// code: 7 for a port other than COM1 and COM2, 1 for a last-caller file that
// is missing, unreadable or shorter than a record, 100 for one that could not
// be written back. A table that is there but cannot be read ends the process
// as a run would (100). What ends a run before any verdict (no vortane.cfg, a
// last-caller file that cannot be read) goes to `*stop`, with its code as the
// result; the caller ends the process with it as the run does. What the
// reading of vortane.cfg shows goes to `console`, as in a run.
int NumberVerdict(Console& console, const std::string& number, const std::vector<std::string>& switches,
                  std::string* report, Fault* stop = nullptr);

// `vortsim --number NUMBER [SWITCH...]`: the verdict on standard output, and
// its code as the exit code; 64 with a usage line when NUMBER is missing. A
// fault that ends the run first goes to `*stop`, and nothing is written.
int NumberVerdictMain(Console& console, int argc, char** argv, Fault* stop);

}  // namespace vortane
