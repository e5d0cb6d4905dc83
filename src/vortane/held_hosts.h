// /H in the run: the processes that started it and have the line open (a DOS
// emulator whose serial code would read the modem's replies) are held from just
// before the port is first used until the run ends, and the trace names each
// one held and continued.
#pragma once

#include <string>

#include "platform/host_hold.h"

namespace vortane {

struct Console;
struct LineToRestore;

// The hosts a run holds, the line the run has activated, which is released
// before they get it back, and the console whose trace tells of them. Owned
// by the run's way out (vortane/exit.h).
struct HeldHosts {
  HostHold hold;
  LineToRestore* line = nullptr;
  // Set by HoldHostsOffLine; lives until the process ends.
  Console* console = nullptr;
  // Letting them back is registered to run before the process ends.
  bool registered = false;
};

// Holds the ancestors that have the device at `device_path` open; `console`
// (which must live until the process ends) gets the trace's account of it.
// Letting them back is registered to run before the process ends.
void HoldHostsOffLine(Console& console, HeldHosts* held, const std::string& device_path);

// When processes are held: releases the port (so they find the line as they
// left it) and continues them; the streams set aside as their terminal are
// taken back in the console's record. Called by the exit routine, and before
// the process ends on an I/O error stop. `held` may be none (nothing was held).
void LetHostsBack(HeldHosts* held);

}  // namespace vortane
