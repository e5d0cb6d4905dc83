// The modem line primitives.
#include "modem/line.h"

#include <cstdio>

#include "config/settings.h"
#include "core/exit_codes.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "modem/line_port.h"
#include "platform/clock.h"

namespace vortane {
namespace {

// The elapsed seconds as a real number in a 17-character exponent field:
// " 3.1000000000E+01".
std::string ExponentField(int32_t seconds) {
  char buf[32];
  snprintf(buf, sizeof buf, "%.10E", static_cast<double>(seconds));
  std::string s = buf;
  if (s[0] != '-') s = " " + s;
  return s;
}

// A lost carrier is seen within 84 ms (the bound is 100).
constexpr int kLooksWithCaller = 12;
// While a dial command waits for its result the carrier can only come, and a
// modem sends its CONNECT line as it comes, which wakes the wait at once; a
// carrier without that line is seen within 200 ms.
constexpr int kLooksWhileDialling = 5;

// The first of `per_second` evenly spread moments of each second that comes
// after `now_ms`; the start of the next second when no other is nearer.
int64_t NextLook(int64_t now_ms, int per_second) {
  const int64_t into = (now_ms % 1000 + 1000) % 1000;
  const int64_t second = now_ms - into;
  int64_t k = into * per_second / 1000;
  while (k * 1000 / per_second <= into) ++k;
  return second + k * 1000 / per_second;
}

}  // namespace

Fault AwaitNextPass(const Line& line, PassWait wait) {
  if (Fault fault = PendingFault(*line.console)) return fault;
  Clock& clock = *line.clock;
  const int per_second = wait == PassWait::kDialResult ? kLooksWhileDialling : kLooksWithCaller;
  (void)clock.IdleUntil(NextLook(clock.NowMs(), per_second), wait == PassWait::kCallerAndKeys ? line.keyboard : nullptr);
  return PendingFault(*line.console);
}

Fault Pause(const Line& line, int ms) {
  if (Fault fault = PendingFault(*line.console)) return fault;
  (void)line.clock->Delay(ms);
  return PendingFault(*line.console);
}

Fault RaiseDtr(const Line& line) {
  line.port->SetDtr(true);
  if (Fault fault = Pause(line, 1000)) return fault;
  TraceWrite(*line.console, "Raising DTR");
  return NoFault();
}

Fault LowerDtr(const Line& line) {
  line.port->SetDtr(false);
  if (Fault fault = Pause(line, 1000)) return fault;
  TraceWrite(*line.console, "Lowering DTR");
  return NoFault();
}

void SendToCaller(const Line& line, const std::string& text) {
  std::string copy = text.substr(0, text.find('\0'));
  for (unsigned char c : copy) LineSend(line, c);
  TraceWrite(*line.console, "Sending \xAE" + copy + "\xAF");
}

void SendCommand(const Line& line, const std::string& command) {
  SendToCaller(line, command + "\r");
  ModemWindowWrite(*line.console, "\n");
}

namespace {

Fault DropCarrier(const Line& line, bool trace, const std::string& hang_up) {
  for (int pass = 0; LineCarrier(line); ++pass) {
    if (pass == kMaxHangUpPasses) {
      const std::string why = "The carrier stayed up through " + std::to_string(kMaxHangUpPasses) +
                              " hang-ups: the modem must hang up when DTR drops (AT&D2) and show the carrier on "
                              "DCD (AT&C1)";
      StatusWrite(*line.console, "Carrier does not drop! Aborting...\n\r");
      LogLine(*line.console, " " + why + ".");
      TraceWrite(*line.console, why);
      return WithNote(EndsWithCode(kExitNoPort), why);
    }
    if (trace) TraceWrite(*line.console, "Raccroche");
    if (Fault fault = LowerDtr(line)) return fault;
    SendCommand(line, hang_up);
    if (Fault fault = RaiseDtr(line)) return fault;
  }
  return NoFault();
}

}  // namespace

Fault HangUpCall(const Line& line, const std::string& hang_up) { return DropCarrier(line, true, hang_up); }

Fault CutCall(const Line& line, const std::string& hang_up) { return DropCarrier(line, false, hang_up); }

void ClearBuffers(const Line& line, bool echo) {
  TraceWrite(*line.console, std::string("clear buffer ") + TruthText(echo));
  while (LineDataReady(line)) {
    uint8_t c = LineReceive(line);
    if (echo && c != 0) ModemWindowWrite(*line.console, std::string(1, static_cast<char>(c)));
  }
}

Fault TimedReceive(const Line& line, uint8_t wanted, int32_t limit) {
  uint32_t start = SecondsOfDay(*line.clock);
  uint8_t last = 0;
  int32_t elapsed = 0;
  for (bool first = true;; first = false) {
    // Wait for the line instead of spinning.
    if (!first) {
      if (Fault fault = AwaitNextPass(line, PassWait::kCaller)) return fault;
    }
    if (LineDataReady(line)) last = LineReceive(line);
    if (last == wanted) break;
    elapsed = ElapsedSeconds(start, SecondsOfDay(*line.clock));
    if (elapsed > limit) break;
    if (!LineCarrier(line)) break;
  }
  std::string said = "Time receive:";
  said += static_cast<char>(last);
  said += ' ';
  said += static_cast<char>(wanted);
  said += ' ' + ExponentField(elapsed) + ' ' + TruthText(LineCarrier(line));
  TraceWrite(*line.console, said);
  return NoFault();
}

Fault PressEnter(const Line& line) {
  ClearBuffers(line, true);
  const std::string prompt = "Press ENTER to continue...";
  if (LineCarrier(line)) {
    SendToCaller(line, prompt + "\r");
  } else {
    ModemWindowWrite(*line.console, prompt);
  }
  TraceWrite(*line.console, "press_enter");
  if (Fault fault = TimedReceive(line, '\r', 30)) return fault;
  const std::string thanks = "\n\rThanks!\n\r";
  if (LineCarrier(line)) {
    SendToCaller(line, thanks);
  } else {
    ModemWindowWrite(*line.console, thanks);
  }
  ClearBuffers(line, true);
  return NoFault();
}

}  // namespace vortane
