// The real clock's idle wait: what it watches and what holds it from waiting
// are the clock's own, told by the device made with it, and no other clock
// sees them.
#include "platform/clock.h"

#include <gtest/gtest.h>
#include <unistd.h>

namespace vortane {
namespace {

// A pipe with a byte waiting in it.
struct ReadablePipe {
  ReadablePipe() {
    if (pipe(fds) == 0) ok = write(fds[1], "x", 1) == 1;
  }
  ~ReadablePipe() {
    close(fds[0]);
    close(fds[1]);
  }
  int fds[2] = {-1, -1};
  bool ok = false;
};

// Milliseconds an idle wait of `clock` up to `ms` from now lasted.
int64_t IdleMs(RealClock& clock, int ms) {
  const int64_t start = MonotonicMs();
  EXPECT_FALSE(clock.IdleUntil(clock.NowMs() + ms, nullptr));
  return MonotonicMs() - start;
}

// A wait cut short ends at once; one that waits lasts its time. The bounds
// leave room for a loaded machine on both sides.
constexpr int kWaitMs = 500;
constexpr int64_t kCutShortMs = 250;
constexpr int64_t kWaitedMs = 450;

TEST(RealClockTest, TheIdleWaitEndsOnInputOnlyWhereItWatches) {
  ReadablePipe input;
  ASSERT_TRUE(input.ok);
  RealClock watching;
  RealClock other;
  watching.WatchInput(input.fds[0], true);
  watching.WatchInput(input.fds[0], true);  // told twice, watched once
  EXPECT_LT(IdleMs(watching, kWaitMs), kCutShortMs) << "the byte waiting ends the wait";
  EXPECT_GE(IdleMs(other, kWaitMs), kWaitedMs) << "a clock not told of the pipe waits";

  watching.WatchInput(input.fds[0], false);
  EXPECT_GE(IdleMs(watching, kWaitMs), kWaitedMs) << "no longer watched";
  watching.WatchInput(input.fds[0], false);  // not watched: nothing changes
  EXPECT_GE(IdleMs(watching, kWaitMs), kWaitedMs);
}

TEST(RealClockTest, InputHeldKeepsOnlyItsOwnClockFromWaiting) {
  RealClock holding;
  RealClock other;
  holding.HoldingInput(7, true);
  EXPECT_LT(IdleMs(holding, kWaitMs), kCutShortMs) << "what is held is there to read";
  EXPECT_GE(IdleMs(other, kWaitMs), kWaitedMs) << "another clock is not held";
  holding.HoldingInput(7, false);
  EXPECT_GE(IdleMs(holding, kWaitMs), kWaitedMs) << "all of it handed out";
}

}  // namespace
}  // namespace vortane
