#include "sim/virtual_clock.h"

#include "sim/sim_keyboard.h"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <vector>

#include "platform/env_test_support.h"
#include "platform/process.h"

namespace vortane {
namespace {

using Ms = std::chrono::milliseconds;

Ms RealTimeOf(const std::function<void()>& fn) {
  auto start = std::chrono::steady_clock::now();
  fn();
  return std::chrono::duration_cast<Ms>(std::chrono::steady_clock::now() - start);
}

// A loop's idle wait moves to the next event, or one pass on when none is
// nearer, wherever the loop's next look would fall: the times of a rehearsal
// stay what they were with fixed passes. NowMs runs with Now.
TEST(VirtualClockTest, IdleWaitStepsByOnePassOrToTheNextEvent) {
  VirtualClock clock(DosDateTime{1991, 3, 5, 12, 0, 0});
  const int64_t start_ms = clock.NowMs();
  SimKeyboard keys(clock);
  clock.IdleUntil(start_ms + 1000, nullptr);
  EXPECT_EQ(clock.ElapsedMs(), VirtualClock::kIdlePassMs);
  clock.At(13, [] {});
  clock.IdleUntil(start_ms + 1000, &keys);
  EXPECT_EQ(clock.ElapsedMs(), 13);
  clock.IdleUntil(start_ms, nullptr);  // a moment already past
  EXPECT_EQ(clock.ElapsedMs(), 13 + VirtualClock::kIdlePassMs);
  clock.Delay(977);
  EXPECT_EQ(clock.NowMs(), start_ms + 1000);
  EXPECT_EQ(clock.Now().second, 1);
}

// The time of day in seconds, read from the clock, and the seconds between two
// readings across midnight.
TEST(VirtualClockTest, SecondsOfDayFollowsTheClockPastMidnight) {
  VirtualClock clock(DosDateTime{1991, 3, 5, 18, 59, 59});
  EXPECT_EQ(SecondsOfDay(clock), 68399u);
  clock.Delay(1000);
  EXPECT_EQ(SecondsOfDay(clock), 68400u);
  clock.Set(DosDateTime{1991, 3, 5, 23, 59, 59});
  EXPECT_EQ(SecondsOfDay(clock), 86399u);
  clock.Delay(1000);
  EXPECT_EQ(SecondsOfDay(clock), 0u);
  EXPECT_EQ(clock.Now().day, 6);
  EXPECT_EQ(ElapsedSeconds(86390, 21), 31);
  EXPECT_EQ(ElapsedSeconds(100, 130), 30);
}

TEST(VirtualClockTest, PacedToTheWallClock) {
  VirtualClock clock;
  std::vector<int64_t> fired;
  clock.At(100, [&] { fired.push_back(clock.ElapsedMs()); });
  clock.At(200, [&] { fired.push_back(clock.ElapsedMs()); });
  // Unpaced, a long wait costs no real time.
  EXPECT_LT(RealTimeOf([&] { clock.Delay(60000); }), Ms(50));
  EXPECT_EQ(fired, (std::vector<int64_t>{100, 200}));

  clock.set_real_time(true);
  clock.At(clock.ElapsedMs() + 100, [&] { fired.push_back(clock.ElapsedMs()); });
  Ms spent = RealTimeOf([&] {
    for (int i = 0; i < 15; ++i) clock.Idle(10);  // a polling loop
    clock.Delay(100);
  });
  EXPECT_GE(spent, Ms(240));
  EXPECT_LT(spent, Ms(2000));
  EXPECT_EQ(fired.back(), 60100);
  EXPECT_EQ(clock.ElapsedMs(), 60250);

  clock.set_real_time(false);
  EXPECT_LT(RealTimeOf([&] { clock.Delay(60000); }), Ms(50));
}

TEST(VirtualClockTest, AStopSignalEndsEveryWait) {
  testenv::TestEnv env;
  InstallStopSignals();
  VirtualClock clock;
  raise(SIGTERM);
  // Cut short, and the time line does not move; the stop stays pending.
  EXPECT_TRUE(clock.Idle(10));
  EXPECT_TRUE(clock.Delay(1000));
  EXPECT_EQ(clock.ElapsedMs(), 0);
  EXPECT_EQ(TakeStop(), 143);
  EXPECT_FALSE(clock.Delay(10));
  // A paced wait ends soon after the signal, not when its time is up.
  clock.set_real_time(true);
  clock.After(50, [] { raise(SIGINT); });
  bool stopped = false;
  Ms spent = RealTimeOf([&] { stopped = clock.Delay(10000); });
  EXPECT_TRUE(stopped);
  EXPECT_EQ(TakeStop(), 130);
  EXPECT_LT(spent, Ms(2000));
  // The program's own stop is pending the same way.
  clock.set_real_time(false);
  RequestStop(124);
  EXPECT_TRUE(clock.Delay(10));
  EXPECT_EQ(TakeStop(), 124);
}

}  // namespace
}  // namespace vortane
