// /H in the run: the processes that started it and have the line open (a DOS
// emulator whose serial code would read the modem's replies) are held from just
// before the port is first used until the run ends, and the trace names each
// one held and continued.
#pragma once

#include <string>

namespace vortane {

// Holds the ancestors that have the device at `device_path` open.
void HoldHostsOffLine(const std::string& device_path);

// When processes are held: releases the port (so they find the line as they
// left it) and continues them. Called by the exit routine, and before the
// process ends on an I/O error stop.
void LetHostsBack();

}  // namespace vortane
