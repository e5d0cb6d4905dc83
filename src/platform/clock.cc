// The real clock: local time from the system, delays with nanosleep, and the idle
// wait as a poll on the descriptors it watches (and the keyboard when asked) up
// to the loop's next moment.
#include "platform/clock.h"

#include <poll.h>
#include <time.h>

#include <algorithm>
#include <cerrno>
#include <vector>

#include "platform/keyboard.h"
#include "platform/process.h"

namespace vortane {
namespace {

// An idle wait never lasts longer than this, even when the time of day jumps
// back under it.
constexpr int64_t kLongestIdleNs = int64_t{1000} * 1000000;

int64_t RealtimeNs() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return int64_t{ts.tv_sec} * 1000000000 + ts.tv_nsec;
}

// Puts `fd` in `fds` or takes it out; each descriptor is there once at most.
void Mark(std::vector<int>& fds, int fd, bool in) {
  const bool there = std::find(fds.begin(), fds.end(), fd) != fds.end();
  if (in && !there && fd >= 0) fds.push_back(fd);
  if (!in && there) std::erase(fds, fd);
}

}  // namespace

DosDateTime RealClock::Now() {
  // The same source as NowMs, so a wait until the next whole second wakes
  // with the new second already there (time() may lag it by a tick).
  time_t t = static_cast<time_t>(RealtimeNs() / 1000000000);
  tm local{};
  localtime_r(&t, &local);
  DosDateTime d;
  d.year = local.tm_year + 1900;
  d.month = local.tm_mon + 1;
  d.day = local.tm_mday;
  d.hour = local.tm_hour;
  d.minute = local.tm_min;
  d.second = std::min(local.tm_sec, 59);  // a leap second reads as :59
  return d;
}

int64_t RealClock::NowMs() { return RealtimeNs() / 1000000; }

bool RealClock::Delay(int ms) {
  // Sleeps in slices so that a termination signal cuts it short promptly.
  int64_t end = MonotonicMs() + std::max(ms, 0);
  for (;;) {
    if (StopPending()) return true;
    int64_t left = end - MonotonicMs();
    if (left <= 0) return false;
    int64_t slice = std::min<int64_t>(left, 100);
    timespec ts{static_cast<time_t>(slice / 1000), static_cast<long>((slice % 1000) * 1000000)};
    nanosleep(&ts, nullptr);
  }
}

bool RealClock::IdleUntil(int64_t until_ms, Keyboard* keyboard) {
  if (StopPending()) return true;
  // To the nanosecond, so that the wait ends neither before the moment
  // (which would cost a pass for nothing) nor a millisecond after it.
  const int64_t left_ns = std::min(until_ms * 1000000 - RealtimeNs(), kLongestIdleNs);
  if (left_ns > 0 && holding_.empty()) {
    std::vector<pollfd> pfds;
    for (int fd : watched_) pfds.push_back(pollfd{fd, POLLIN, 0});
    const int key_fd = keyboard ? keyboard->WaitFd() : -1;
    if (key_fd >= 0) pfds.push_back(pollfd{key_fd, POLLIN, 0});
    timespec ts{static_cast<time_t>(left_ns / 1000000000), static_cast<long>(left_ns % 1000000000)};
    // Interrupted by a signal, it returns early; the stop is seen below.
    ppoll(pfds.data(), pfds.size(), &ts, nullptr);
  }
  return StopPending();
}

bool RealClock::AwaitRoom(int fd, int64_t until_ms) {
  if (StopPending()) return true;
  const int64_t left_ns = std::min(until_ms * 1000000 - RealtimeNs(), kLongestIdleNs);
  if (left_ns > 0) {
    pollfd p{fd, POLLOUT, 0};
    timespec ts{static_cast<time_t>(left_ns / 1000000000), static_cast<long>(left_ns % 1000000000)};
    ppoll(&p, 1, &ts, nullptr);
  }
  return StopPending();
}

void RealClock::WatchInput(int fd, bool watch) { Mark(watched_, fd, watch); }

void RealClock::HoldingInput(int fd, bool holding) { Mark(holding_, fd, holding); }

int64_t MonotonicMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

uint32_t SecondsOfDay(Clock& clock) {
  DosDateTime t = clock.Now();
  return static_cast<uint32_t>(t.hour) * 3600 + static_cast<uint32_t>(t.minute) * 60 +
         static_cast<uint32_t>(t.second);
}

int32_t ElapsedSeconds(uint32_t start, uint32_t now) {
  int32_t elapsed = static_cast<int32_t>(now) - static_cast<int32_t>(start);
  if (elapsed < 0) elapsed += 86400;
  return elapsed;
}

// Howard Hinnant's well-known civil-date algorithms.
int64_t DaysFromCivil(int year, int month, int day) {
  int64_t y = year - (month <= 2 ? 1 : 0);
  int64_t era = (y >= 0 ? y : y - 399) / 400;
  int64_t yoe = y - era * 400;
  int64_t mp = (month + 9) % 12;
  int64_t doy = (153 * mp + 2) / 5 + day - 1;
  int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int* year, int* month, int* day) {
  z += 719468;
  int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  int64_t doe = z - era * 146097;
  int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  int64_t y = yoe + era * 400;
  int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  int64_t mp = (5 * doy + 2) / 153;
  int64_t d = doy - (153 * mp + 2) / 5 + 1;
  int64_t m = mp < 10 ? mp + 3 : mp - 9;
  *year = static_cast<int>(y + (m <= 2 ? 1 : 0));
  *month = static_cast<int>(m);
  *day = static_cast<int>(d);
}

}  // namespace vortane
