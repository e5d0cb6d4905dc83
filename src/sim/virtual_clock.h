// A settable clock for tests and the demo. Its time only moves when the program
// waits: `Delay` and `Idle` advance it at once, running on the way every event
// that was scheduled for a moment up to the new time (a simulated modem's reply,
// a carrier change, a key typed on the local keyboard).
//
// Paced to the wall clock, the same time line moves no faster than real time:
// each step forward sleeps as long as it lasts, so a rehearsal can be watched.
// Either way every wait returns at once, true, while a stop is pending.
#pragma once

#include <cstdint>
#include <functional>
#include <map>

#include "platform/clock.h"

namespace vortane {

class VirtualClock : public Clock {
 public:
  explicit VirtualClock(const DosDateTime& start = DosDateTime{});

  // The program's polling loops once waited in passes of this length, and a
  // rehearsal still steps its idle waits by it, so the times of a run stay what
  // they were.
  static constexpr int kIdlePassMs = 10;

  DosDateTime Now() override;
  int64_t NowMs() override { return base_ms_ + now_ms_; }
  bool Delay(int ms) override;
  // Jumps to the next scheduled event, or one pass on when none is nearer,
  // whatever `until_ms` says: nothing can arrive between two events, and a
  // loop sees the time only on its passes, so they fall where they always did.
  bool IdleUntil(int64_t until_ms, Keyboard* keys) override;
  // Looks for room on `fd` for a moment of real time (the descriptor is a
  // real one); without room, jumps to `until_ms`, or to the next scheduled
  // event when that is nearer.
  bool AwaitRoom(int fd, int64_t until_ms) override;
  // Jumps to the next scheduled event, or by `max_ms` when none is nearer.
  bool Idle(int max_ms);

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
  // Paces the time line to the wall clock from now on, or stops pacing it.
  void set_real_time(bool on);
  bool real_time() const { return real_time_; }

 private:
  // With pacing on, sleeps until the wall clock has caught up with `to_ms`.
  // True when a stop cut the pacing short: the time line then stands where
  // the wall clock brought it.
  bool PaceTo(int64_t to_ms);

  int64_t base_ms_ = 0;  // local wall time at the start of the time line, ms since 1970
  int64_t now_ms_ = 0;
  int64_t idle_calls_ = 0;
  bool real_time_ = false;
  int64_t pace_wall_ms_ = 0;     // monotonic wall time that matches pace_virtual_ms_
  int64_t pace_virtual_ms_ = 0;
  std::multimap<int64_t, std::function<void()>> events_;
};

}  // namespace vortane
