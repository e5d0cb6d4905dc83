// The dial-back loop: one pass per attempt, the modem's result lines read within
// WAIT seconds of the dial command, and the busy handling that does not charge
// an attempt against RETRY.
#include "modem/dial_back.h"

#include <string>

#include "core/text.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/write_fault.h"
#include "modem/line_port.h"
#include "modem/line.h"
#include "platform/clock.h"

namespace vortane {

namespace {

// A result line longer than this is taken as complete, so a modem that sends
// a stream of noise without a CR cannot grow it without end.
constexpr size_t kMaxResponseLength = 255;

// Busy attempts that end the dialling whatever RETRY says.
constexpr int kMaxBusyAttempts = 5;

bool Holds(const std::string& line, const char* word) { return line.find(word) != std::string::npos; }

bool IsBusyOrNoTone(const std::string& line) { return Holds(line, "BUSY") || Holds(line, "TONE"); }

// A result word that ends the attempt; anything else (RINGING, OK, CONNECT,
// the echo of the dial command, a blank line) lets the next line be read.
bool EndsAttempt(const std::string& line) {
  return IsBusyOrNoTone(line) || Holds(line, "NO CARRIER") || Holds(line, "VOICE") ||
         (Holds(line, "RING") && !Holds(line, "RINGING"));
}

// `line` (read by ReadResults, LFs gone) as the attempt's result: the text
// before its CR, printable characters only, without the blanks around it.
// Blank lines, the echo of a command and RINGING, a report that the call is
// under way, are no result.
void NoteResult(const std::string& line, DialBackState* d) {
  std::string text;
  for (char c : line.substr(0, line.find('\r'))) {
    if (c >= 0x20 && c <= 0x7E) text.push_back(c);
  }
  text = TrimLeft(TrimRight(text));
  if (text.empty() || text == "RINGING") return;
  if (text.size() >= 2 && (text[0] == 'A' || text[0] == 'a') && (text[1] == 'T' || text[1] == 't')) return;
  d->attempt_result = text;
}

// What the log says of the attempt just made, after `last` ("last" or
// "Last"): "last attempt was NO CARRIER." or "last attempt had no result.".
std::string LastAttempt(const char* last, const DialBackState& d) {
  if (d.attempt_result.empty()) return std::string(last) + " attempt had no result.";
  return std::string(last) + " attempt was " + d.attempt_result + ".";
}

// The countdown on one status line: the seconds left, a blank and a CR, each
// time the elapsed seconds change, until the wait has run out.
void ShowCountdown(Console& console, int32_t wait, int32_t elapsed, DialBackState* d) {
  if (elapsed == d->countdown_shown) return;
  d->countdown_shown = elapsed;
  int32_t left = wait - elapsed;
  if (left >= 0) StatusWrite(console, std::to_string(left) + " \r");
}

// Reads result lines until one ends the attempt, the carrier comes or more
// than `wait` seconds have passed since `start`. response_line keeps the last
// line.
Fault ReadResults(const Line& line, int32_t wait, uint32_t start, DialBackState* d) {
  std::string& result = d->response_line;
  for (;;) {
    result.clear();
    int32_t elapsed = 0;
    for (;;) {
      // A line that is arriving is read without pause.
      bool received = false;
      while (result.size() < kMaxResponseLength) {
        uint8_t ch = LineReceive(line);
        if (ch == 0) break;
        received = true;
        result += static_cast<char>(ch);
        if (ch == '\r') break;
      }
      elapsed = ElapsedSeconds(start, SecondsOfDay(*line.clock));
      ShowCountdown(*line.console, wait, elapsed, d);
      if (Holds(result, "\r") || result.size() >= kMaxResponseLength || elapsed > wait ||
          LineCarrier(line)) {
        break;
      }
      if (!received) {
        if (Fault fault = AwaitNextPass(line, PassWait::kDialResult)) return fault;
      }
    }
    std::erase(result, '\n');
    NoteResult(result, d);
    size_t cr = result.find('\r');
    if (cr != std::string::npos) ModemWindowWrite(*line.console, result.substr(0, cr));
    ModemWindowWrite(*line.console, "\n\r");
    if (LineCarrier(line) || EndsAttempt(result) || elapsed > wait) return NoFault();
  }
}

// Puts the modem on hook and resets the line before a dial command.
Fault ResetLine(const Line& line, const std::string& hang_up) {
  ClearBuffers(line, false);
  if (Fault fault = LowerDtr(line)) return fault;
  if (LineCarrier(line)) {
    if (Fault fault = HangUpCall(line, hang_up)) return fault;
  }
  if (Fault fault = RaiseDtr(line)) return fault;
  ClearBuffers(line, false);
  return NoFault();
}

}  // namespace

DialSettings DialSettingsOf(const Settings& settings) {
  return DialSettings{settings.dial_string, settings.hang_up_string, settings.wait_seconds, settings.retry_count};
}

std::string NotDialledBecause(const std::string& dial) {
  // Dialling nothing would only take the line off hook; a dial string cut to
  // fit would call somebody else.
  if (dial.empty()) return "No number to dial, no call-back made.";
  if (dial.size() > kMaxDialLength) {
    return "Dial string of " + std::to_string(dial.size()) + " characters, more than " +
           std::to_string(kMaxDialLength) + ", no call-back made.";
  }
  return {};
}

Fault DialBack(const Line& line, const std::string& number, const DialSettings& settings, DialBackState* attempts,
               void (*on_dial)(void* context), void* context) {
  DialBackState& d = *attempts;
  d = DialBackState{};

  const std::string why = NotDialledBecause(number);
  if (!why.empty()) {
    StatusWrite(*line.console, why + "\n\r");
    LogLine(*line.console, " " + why);
    return NoFault();
  }

  do {
    // Each attempt begins only while the run may go on.
    if (Fault fault = PendingFault(*line.console)) return fault;
    ++d.attempt_count;
    std::string label = std::to_string(d.attempt_count + d.busy_count);
    if (d.attempt_count + d.busy_count > 1) label += ", " + LastAttempt("last", d);
    d.attempt_result.clear();
    LogLine(*line.console, " Retry #" + label);
    TraceWrite(*line.console, "callback retry " + std::to_string(d.attempt_count));
    StatusWrite(*line.console, "Retry #" + label + "\n\r");

    if (Fault fault = ResetLine(line, settings.hang_up_string)) return fault;
    TraceWrite(*line.console, number);
    SendCommand(line, settings.dial_string + number);
    d.dialled = true;
    if (on_dial) on_dial(context);
    StatusWrite(*line.console, "Dialing " + number + "\n\r");
    ClearBuffers(line, false);
    if (Fault fault = ReadResults(line, settings.wait_seconds, SecondsOfDay(*line.clock), &d)) return fault;

    const std::string& result = d.response_line;
    if (IsBusyOrNoTone(result)) {
      const bool no_tone = Holds(result, "TONE");
      const bool busy = Holds(result, "BUSY");
      if (no_tone) TraceWrite(*line.console, "No dialtone");
      if (busy) TraceWrite(*line.console, "BUSY signal");
      if (no_tone) StatusWrite(*line.console, "NO DIALTONE\n\r");
      if (busy) StatusWrite(*line.console, "BUSY Signal\n\r");
      --d.attempt_count;
      ++d.busy_count;
      SendCommand(line, settings.hang_up_string);
      if (Fault fault = Pause(line, 2000)) return fault;
    }
  } while (!LineCarrier(line) && d.attempt_count < settings.retry_count &&
           d.busy_count < kMaxBusyAttempts);

  if (LineCarrier(line)) {
    // The rest of the connect message shows in the modem window.
    ClearBuffers(line, true);
    SendToCaller(line, "\n\r");
  } else {
    // No line end for the modem: it gets nothing between its commands.
    const std::string last = LastAttempt("Last", d);
    LogLine(*line.console, " " + last);
  }
  return Pause(line, 500);
}

}  // namespace vortane
