// The modem line primitives, on the line they are given: switching DTR, sending a text to the modem (and
// through it to the caller), hanging up, draining what was received, waiting for
// one character with a time limit, and the ENTER pause. A lost carrier ends the
// waits, and callers test the carrier themselves; what a wait returns is the
// fault pending at it (a failed write to the log, the trace or the console, or
// a stop, console/write_fault.h), which ends the run, and the hang-up's own.
#pragma once

#include <cstdint>
#include <string>

#include "core/fault.h"
#include "modem/line_port.h"

namespace vortane {

// DTR on or off, every other line as it was, then a one-second wait.
[[nodiscard]] Fault RaiseDtr(const Line& line);
[[nodiscard]] Fault LowerDtr(const Line& line);
// A fixed delay of `ms` milliseconds, cut short by a pending stop; returns the
// pending fault.
[[nodiscard]] Fault Pause(const Line& line, int ms);
// Sends the text up to its first NUL, byte by byte, with the local echo; no
// carrier test. Traced as "Sending «text»".
void SendToCaller(const Line& line, const std::string& text);
// Sends a modem command line: the command and one CR, nothing else (a modem
// keeps every byte before the CR as part of the command). The modem window
// gets a line end of its own, so that what follows shows on the next line.
void SendCommand(const Line& line, const std::string& command);
// While a carrier is present: DTR down, `hang_up` (the HANGUP string) and CR, DTR up, each
// pass with its trace line. Ends when the carrier is gone. A carrier that
// outlasts kMaxHangUpPasses passes (about two minutes) is one the modem will
// never drop, because it does not hang up when DTR drops or because DCD is
// forced on: the fault then ends the run with code 7, the reason told, instead
// of holding the node for ever.
[[nodiscard]] Fault HangUpCall(const Line& line, const std::string& hang_up);
// The same loop without its trace lines: the line cut after a farewell text.
[[nodiscard]] Fault CutCall(const Line& line, const std::string& hang_up);
constexpr int kMaxHangUpPasses = 60;
// Drops what the port already holds, showing it in the modem window when `echo`.
void ClearBuffers(const Line& line, bool echo);
// Reads until `wanted` arrives, the carrier drops, or more than `limit` seconds
// have passed. What is read is lost.
[[nodiscard]] Fault TimedReceive(const Line& line, uint8_t wanted, int32_t limit);
// "Press ENTER to continue...", up to 30 seconds for the CR, then "Thanks!".
[[nodiscard]] Fault PressEnter(const Line& line);

// What a polling loop waits for between its passes besides a byte from the
// line. A carrier change cannot be waited for, only looked at.
enum class PassWait {
  kCaller,         // a caller on line: the carrier is looked at 12 times a second
  kCallerAndKeys,  // the same, and a key typed on the local keyboard
  kDialResult,     // a dial command's result: the carrier is looked at 5 times a second
};

// The idle time between two passes of a polling loop: it ends when a byte (or,
// with kCallerAndKeys, a key) arrives, or at the loop's next look at the
// carrier. The looks fall evenly in each second of the time of day, its start
// among them, so a time limit in whole seconds is seen the moment it runs out
// and a silent wait wakes only for the looks. Returns the pending fault: the
// loop ends with it.
[[nodiscard]] Fault AwaitNextPass(const Line& line, PassWait wait);

}  // namespace vortane
