// /H in the run: the processes that started it and have the line open (a DOS
// emulator whose serial code would read the modem's replies) are held from just
// before the port is first used until the run ends, and the trace names each
// one held and continued.
#pragma once

#include <string>

namespace vortane {

struct Console;

// Holds the ancestors that have the device at `device_path` open; `console`
// (which must live until the process ends) gets the trace's account of it.
void HoldHostsOffLine(Console& console, const std::string& device_path);

// When processes are held: releases the port (so they find the line as they
// left it) and continues them. Called by the exit routine, and before the
// process ends on an I/O error stop.
void LetHostsBack(Console& console);

}  // namespace vortane
