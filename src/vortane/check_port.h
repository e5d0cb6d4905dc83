// vortane --check-port [/Pn]: the sysop's check of a modem before the first
// caller meets it. The port is found and opened as a run opens it (the com1 or
// com2 entry, the lock), what the line already holds is thrown away, the INIT
// string is sent and the modem's answer awaited for up to three seconds, and
// the device, the lock, the answer and the modem lines are printed, one a
// line. It never dials and never drops DTR, writes no
// log, trace or record, and leaves the port as it found it. It never talks to
// a caller: with the carrier up it sends nothing at all, and a report whose
// standard output is the line goes to standard error, or nowhere when that is
// the line too.
#pragma once

#include <string>
#include <vector>

#include "vortane/exit.h"

namespace vortane {

class Clock;
struct Console;

// Exit code of a port that opened but whose modem did not answer OK.
constexpr int kExitNoModemAnswer = 69;

// True when the command line asks for the port check.
bool WantsPortCheck(int argc, const char* const* argv);

// The answer's lines as printed: each line of `received` that holds anything
// but blanks, control bytes shown as \xHH, joined by " / "; "no answer" when
// there is none.
std::string AnswerText(const std::string& received);

// True when one line of `received` is exactly "OK".
bool AnsweredOk(const std::string& received);

// "DCD on, DSR off, CTS on, DTR on" for modem-control bits `lines`.
std::string ModemLinesText(int lines);

// Why a device without modem-control lines fails the check.
constexpr const char* kNoModemLines = "no modem-control lines (DCD, DTR): it cannot carry a call-back";

// Why a line with the carrier up is not checked.
constexpr const char* kCarrierUp = "the carrier is up (a caller is on line): nothing is sent to the modem";

// Runs the check and returns how it ended, for main to end the process with: 0 when the modem answered OK and the
// device has modem-control lines, 7 when the port cannot be used, has the
// carrier up or has no modem-control lines (with the reason line on standard
// error), 2 without a
// vortane.cfg, 69 when the modem did not answer OK. The device is made on
// `clock`, on which the check waits for the modem's answer, and kept by
// `way_out`, so a stop's way out still puts it back.
RunOutcome CheckPort(Console& console, Clock& clock, int argc, const char* const* argv, WayOut* way_out);

}  // namespace vortane
