// Test support, included by tests only: a clock whose time moves only when the
// program waits, so a wait of half a minute takes no real time, and a wait for
// room on a descriptor takes its whole time at once.
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>

#include "platform/clock.h"

namespace vortane::testenv {

class SteppingClock : public Clock {
 public:
  DosDateTime Now() override { return {}; }
  int64_t NowMs() override { return now_ms; }
  bool Delay(int ms) override {
    now_ms += ms;
    return false;
  }
  bool IdleUntil(int64_t until_ms, Keyboard*) override {
    now_ms = std::max(now_ms, until_ms);
    return false;
  }
  bool AwaitRoom(int, int64_t until_ms) override {
    ++room_waits;
    now_ms = std::max(now_ms, until_ms);
    if (on_wait) on_wait();
    return false;
  }
  int64_t now_ms = 0;
  // How often the program waited for room.
  int room_waits = 0;
  // What the far end does while the program waits for room.
  std::function<void()> on_wait;
};

}  // namespace vortane::testenv
