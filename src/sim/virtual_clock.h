// A settable clock for tests and the demo. Its time only moves when the program
// waits: `Delay` and `Idle` advance it at once, running on the way every event
// that was scheduled for a moment up to the new time (a simulated modem's reply,
// a carrier change, a key typed on the local keyboard). Like the real clock's
// waits, they then act on a pending stop signal (platform/process.h).
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/clock.h"

namespace vortane {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(const DosDateTime& start = DosDateTime{});

  DosDateTime Now() override;
  void Delay(int ms) override;
  // Jumps to the next scheduled event, or by `max_ms` when none is nearer.
  void Idle(int max_ms) override;

  // Milliseconds since the clock was started (the simulation's own time line).
  int64_t ElapsedMs() const { return now_ms_; }
  // Sets the date and time of day without firing events; the time line goes on.
  void Set(const DosDateTime& t);
  // Runs `fn` when the time line reaches `at_ms` (immediately on the next
  // advance when that moment has already passed).
  void At(int64_t at_ms, std::function<void()> fn);
  // Runs `fn` `delay_ms` from now.
  void After(int64_t delay_ms, std::function<void()> fn) { At(now_ms_ + delay_ms, std::move(fn)); }
  // Moves the time line to `to_ms`, firing due events in order.
  void AdvanceTo(int64_t to_ms);
  // Time of the next scheduled event, or -1 when none is pending.
  int64_t NextEventMs() const;
  // How many times Idle and Delay were called (tests of the polling loops).
  int64_t idle_calls() const { return idle_calls_; }

 private:
  int64_t base_ms_ = 0;  // local wall time at the start of the time line, ms since 1970
  int64_t now_ms_ = 0;
  int64_t idle_calls_ = 0;
  std::multimap<int64_t, std::function<void()>> events_;
};

}  // namespace vortane
