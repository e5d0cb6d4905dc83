// The modem line primitives.
#include "modem/line.h"

#include <cstdio>

#include "config/settings.h"
#include "console/helpers.h"
#include "console/log.h"
#include "console/screen.h"
#include "modem/fossil.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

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

}  // namespace

void RaiseDtr() {
  ThePort()->SetDtr(true);
  TheClock().Delay(1000);
  TraceWrite("Raising DTR");
}

void LowerDtr() {
  ThePort()->SetDtr(false);
  TheClock().Delay(1000);
  TraceWrite("Lowering DTR");
}

void SendToCaller(const std::string& text) {
  std::string copy = text.substr(0, text.find('\0'));
  for (unsigned char c : copy) FossilSendChar(c);
  TraceWrite("Sending \xAE" + copy + "\xAF");
}

void HangUp() {
  while (FossilCarrier()) {
    TraceWrite("Raccroche");
    LowerDtr();
    SendToCaller(g_settings.HangUpString + "\r");
    RaiseDtr();
  }
}

void ClearBuffers(bool echo) {
  TraceWrite(std::string("clear buffer ") + TruthText(echo));
  while (FossilDataReady()) {
    uint8_t c = FossilReceiveChar();
    if (echo && c != 0) ModemWindowWrite(std::string(1, static_cast<char>(c)));
  }
}

void TimedReceive(uint8_t wanted, int32_t limit) {
  uint32_t start = SecondsOfDay();
  uint8_t last = 0;
  int32_t elapsed = 0;
  for (bool first = true;; first = false) {
    // Wait for the line (at most one short pass) instead of spinning.
    if (!first) TheClock().Idle(kPollPassMs);
    if (FossilDataReady()) last = FossilReceiveChar();
    if (last == wanted) break;
    elapsed = ElapsedSeconds(start, SecondsOfDay());
    if (elapsed > limit) break;
    if (!FossilCarrier()) break;
  }
  std::string line = "Time receive:";
  line += static_cast<char>(last);
  line += ' ';
  line += static_cast<char>(wanted);
  line += ' ' + ExponentField(elapsed) + ' ' + TruthText(FossilCarrier());
  TraceWrite(line);
}

void PressEnter() {
  ClearBuffers(true);
  const std::string prompt = "Press ENTER to continue...";
  if (FossilCarrier()) {
    SendToCaller(prompt + "\r");
  } else {
    ModemWindowWrite(prompt);
  }
  TraceWrite("press_enter");
  TimedReceive('\r', 30);
  const std::string thanks = "\n\rThanks!\n\r";
  if (FossilCarrier()) {
    SendToCaller(thanks);
  } else {
    ModemWindowWrite(thanks);
  }
  ClearBuffers(true);
}

}  // namespace vortane
