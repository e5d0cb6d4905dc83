// Dialling the caller back: the DIAL string and the number, the modem's result
// lines read and shown, and further attempts after failures, until a carrier
// comes or the attempts are used up. Busy and dial-tone failures are not
// charged against RETRY, but five of them end the dialling.
#pragma once

#include <cstdint>
#include <string>

#include "config/settings.h"
#include "core/fault.h"
#include "modem/line_port.h"

namespace vortane {

// What the dial-back takes of the settings: the DIAL and HANGUP strings, the
// seconds each attempt waits for a result (WAIT) and the attempts charged
// against RETRY.
struct DialSettings {
  std::string dial_string = "ATDT";
  std::string hang_up_string = "ATH0";
  uint8_t wait_seconds = 30;
  uint8_t retry_count = 3;
};

DialSettings DialSettingsOf(const Settings& settings);

// What the attempts of one dial-back came to.
struct DialBackState {
  // Attempts charged against RETRY.
  int16_t attempt_count = 0;
  // Attempts that ended busy or without a dial tone.
  int16_t busy_count = 0;
  // The modem line being read; after an attempt, its last line.
  std::string response_line;
  // What the modem answered the attempt with, as the log names it: its last
  // line that was neither blank, an echo of a command nor RINGING, as sent
  // (printable characters only). Empty when it answered nothing.
  std::string attempt_result;
  // The elapsed seconds at which the countdown was last looked at, kept from
  // attempt to attempt; -1 before the first.
  int32_t countdown_shown = -1;
  // A dial command has gone to the modem.
  bool dialled = false;
};

// The longest dial string that is dialled: with the DIAL string in front it
// still fits the command line of the modems Vortane is used with.
constexpr size_t kMaxDialLength = 40;

// Why `dial` is not dialled at all (empty, or longer than kMaxDialLength), as
// the log says it; empty when it is dialled.
std::string NotDialledBecause(const std::string& dial);

// Dials `dial` on `line` after the DIAL string until a carrier comes or the attempts are
// used up. The caller asks the carrier afterwards. Each attempt's log line names
// the result of the one before (" Retry #2, last attempt was NO CARRIER."), and
// when the last attempt did not connect one more line names its result. A dial
// string that is empty or too long is not dialled at all: a status and a log
// line say so. `*attempts` starts afresh and ends with what the attempts came
// to. `on_dial(context)`, when given, is called each time a dial command has
// gone to the modem, before its result is read: from then on a stop must hang
// up first, or the modem would go on dialling. The fault: a carrier that no
// hang-up drops before a dial.
Fault DialBack(const Line& line, const std::string& dial, const DialSettings& settings, DialBackState* attempts,
               void (*on_dial)(void* context) = nullptr, void* context = nullptr);

}  // namespace vortane
