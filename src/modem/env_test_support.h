// Test support for the modem layer: a temporary directory with fresh run state,
// the virtual clock (also the console's), the simulated modem as the port of
// the line the tests hand the code under test (env.line()), a console of the
// test's own on that line, and the debug trace on, so a test reads back what
// the primitives traced.
#pragma once

#include <string>

#include "console/console.h"
#include "console/log.h"
#include "console/screen.h"
#include "console/screen_terminal.h"
#include "modem/line_port.h"
#include "console/console_test_support.h"
#include "sim/sim_modem.h"
#include "sim/virtual_clock.h"

namespace vortane::testenv {

class ModemTestEnv : public TestEnv {
 public:
  explicit ModemTestEnv(const DosDateTime& start = DosDateTime{1991, 3, 5, 12, 0, 0})
      : clock_(start), modem_(clock_) {
    console_.clock = &clock_;
    EXPECT_FALSE(OpenTrace(console_));
    trace_start_ = ReadFile("vortane.deb").size();
    DrawScreen(console_);
  }
  ~ModemTestEnv() {
    CloseTrace(console_);
    CloseLog(console_);
    TerminalDetach(console_);
  }
  VirtualClock& clock() { return clock_; }
  // The line the primitives under test talk on: the simulated modem, the
  // virtual clock, the keyboard given with UseKeyboard (none before) and the
  // test's console.
  Line line() { return Line{&modem_, &clock_, keyboard_, &console_}; }
  Console& console() { return console_; }
  const Console& console() const { return console_; }
  void UseKeyboard(Keyboard* keyboard) { keyboard_ = keyboard; }
  SimModem& modem() { return modem_; }
  // Trace lines written since the environment was set up.
  std::string Trace() const { return ReadFile("vortane.deb").substr(trace_start_); }
  // The text of a window's rows, trailing blanks cut, one "|" per row end.
  std::string WindowText(const TextWindow& w) const {
    std::string all;
    for (int y = w.y1; y <= w.y2; ++y) {
      std::string row = ScreenRow(console_.screen, y).substr(w.x1 - 1, w.x2 - w.x1 + 1);
      row = row.substr(0, row.find_last_not_of(' ') + 1);
      if (!row.empty()) all += row + "|";
    }
    return all;
  }
  std::string ModemWindowText() const { return WindowText(kModemWindow); }
  std::string StatusWindowText() const { return WindowText(kStatusWindow); }

 private:
  VirtualClock clock_;
  SimModem modem_;
  Keyboard* keyboard_ = nullptr;
  Console console_;
  size_t trace_start_ = 0;
};

}  // namespace vortane::testenv
