// Test support, included by tests only: a console of the test's own on a
// virtual clock, and a fresh folder with one in it. The console's log and
// trace are closed, its mirror detached and its own descriptors on the
// standard streams closed when it goes.
#pragma once

#include "console/console.h"
#include "console/log.h"
#include "console/screen_terminal.h"
#include "platform/env_test_support.h"
#include "sim/virtual_clock.h"

namespace vortane::testenv {

// Where the virtual clock of a test's console starts.
constexpr DosDateTime kTestStart{1991, 3, 5, 12, 0, 0};

// A console on a virtual clock of its own, nothing open, the screen blank.
class TestConsole {
 public:
  explicit TestConsole(const DosDateTime& start = kTestStart) : clock_(start) { console_.clock = &clock_; }
  ~TestConsole() { Close(); }
  TestConsole(const TestConsole&) = delete;
  TestConsole& operator=(const TestConsole&) = delete;

  Console& console() { return console_; }
  VirtualClock& clock() { return clock_; }
  // A fresh console on the same clock, as a new run has: the old one's
  // files closed and its mirror detached.
  void Fresh() {
    Close();
    console_ = Console{};
    console_.clock = &clock_;
  }

 private:
  void Close() {
    CloseTrace(console_);
    CloseLog(console_);
    TerminalDetach(console_);
  }

  VirtualClock clock_;
  Console console_;
};

// A fresh folder as the working directory (TestEnv) and a console in it.
class ConsoleTestEnv : public TestEnv {
 public:
  explicit ConsoleTestEnv(const DosDateTime& start = kTestStart) : console_(start) {}
  Console& console() { return console_.console(); }
  VirtualClock& clock() { return console_.clock(); }
  // A fresh console on the same clock, as a new run has.
  void Fresh() { console_.Fresh(); }

 private:
  TestConsole console_;
};

}  // namespace vortane::testenv
