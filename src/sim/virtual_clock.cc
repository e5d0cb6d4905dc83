// The virtual clock's time line and its event queue.
#include "sim/virtual_clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>

#include "platform/process.h"

namespace vortane {
namespace {

// How long, in real time, a wait for room on a real descriptor looks for it
// before the virtual time moves on.
constexpr int kRealRoomLookMs = 20;
// A paced clock sleeps in slices this long, so a stop signal is acted on soon.
constexpr int64_t kPaceSliceMs = 50;
// Further behind the wall clock than this (the process was stopped for a
// while), a paced clock starts pacing afresh instead of rushing to catch up.
constexpr int64_t kPaceSlackMs = 250;

int64_t WallMs(const DosDateTime& t) {
  int64_t days = DaysFromCivil(t.year, t.month, t.day);
  return ((days * 24 + t.hour) * 60 + t.minute) * 60000 + int64_t{t.second} * 1000;
}

}  // namespace

VirtualClock::VirtualClock(const DosDateTime& start) { Set(start); }

void VirtualClock::Set(const DosDateTime& t) { base_ms_ = WallMs(t) - now_ms_; }

DosDateTime VirtualClock::Now() {
  int64_t wall = base_ms_ + now_ms_;
  int64_t secs = wall / 1000;
  int64_t days = secs / 86400;
  int64_t rest = secs % 86400;
  DosDateTime d;
  CivilFromDays(days, &d.year, &d.month, &d.day);
  d.hour = static_cast<int>(rest / 3600);
  d.minute = static_cast<int>(rest / 60 % 60);
  d.second = static_cast<int>(rest % 60);
  return d;
}

void VirtualClock::At(int64_t at_ms, std::function<void()> fn) { events_.emplace(at_ms, std::move(fn)); }

int64_t VirtualClock::NextEventMs() const { return events_.empty() ? -1 : events_.begin()->first; }

void VirtualClock::set_real_time(bool on) {
  real_time_ = on;
  pace_wall_ms_ = MonotonicMs();
  pace_virtual_ms_ = now_ms_;
}

bool VirtualClock::PaceTo(int64_t to_ms) {
  if (!real_time_ || to_ms <= now_ms_) return false;
  const int64_t target = pace_wall_ms_ + (to_ms - pace_virtual_ms_);
  for (;;) {
    int64_t now = MonotonicMs();
    if (now >= target) {
      if (now - target > kPaceSlackMs) {
        pace_wall_ms_ = now;
        pace_virtual_ms_ = to_ms;
      }
      return false;
    }
    int64_t slice = std::min(target - now, kPaceSliceMs);
    timespec ts{static_cast<time_t>(slice / 1000), static_cast<long>(slice % 1000 * 1000000)};
    nanosleep(&ts, nullptr);
    if (StopPending()) {
      // The time line stops where the wall clock has brought it.
      now_ms_ = std::clamp(pace_virtual_ms_ + (MonotonicMs() - pace_wall_ms_), now_ms_, to_ms);
      return true;
    }
  }
}

void VirtualClock::AdvanceTo(int64_t to_ms) {
  while (!events_.empty() && events_.begin()->first <= to_ms) {
    if (PaceTo(events_.begin()->first)) return;
    auto it = events_.begin();
    now_ms_ = std::max(now_ms_, it->first);
    auto fn = std::move(it->second);
    events_.erase(it);
    fn();  // may schedule further events
  }
  if (PaceTo(to_ms)) return;
  now_ms_ = std::max(now_ms_, to_ms);
}

bool VirtualClock::Delay(int ms) {
  if (StopPending()) return true;
  ++idle_calls_;
  AdvanceTo(now_ms_ + std::max(ms, 0));
  return StopPending();
}

bool VirtualClock::Idle(int max_ms) {
  if (StopPending()) return true;
  ++idle_calls_;
  int64_t target = now_ms_ + std::max(max_ms, 1);
  int64_t next = NextEventMs();
  if (next >= 0 && next < target) target = std::max(next, now_ms_);
  AdvanceTo(target);
  return StopPending();
}

bool VirtualClock::IdleUntil(int64_t, Keyboard*) { return Idle(kIdlePassMs); }

bool VirtualClock::AwaitRoom(int fd, int64_t until_ms) {
  // The descriptor is a real one (a rehearsal's terminal or pipe): a reader
  // that takes a moment to catch up is given that moment in real time first,
  // so a busy terminal is not counted as one that stopped reading.
  if (fd >= 0) {
    pollfd p{fd, POLLOUT, 0};
    if (poll(&p, 1, kRealRoomLookMs) > 0 && (p.revents & POLLOUT)) return StopPending();
  }
  return Idle(static_cast<int>(std::clamp<int64_t>(until_ms - NowMs(), 1, 1000)));
}

}  // namespace vortane
