// The program's clock: the DOS date and time of day (also as seconds since
// midnight), fixed delays, and the idle wait that every polling loop makes
// before its next pass; and the system's monotonic time, on which real waits
// are measured.
//
// The real one (RealClock) reads the local time and sleeps, and its idle wait
// sleeps in poll() until input comes on the descriptors it was told to watch
// or the loop's next moment; the virtual one (virtual_clock.h) is set by tests
// and the demo, and a delay or a wait on it moves its time forward at once,
// firing whatever simulated events fall due on the way.
#pragma once

#include <cstdint>
#include <vector>

namespace vortane {

class Keyboard;

struct DosDateTime {
  int year = 1991;  // four digits
  int month = 1;    // 1..12
  int day = 1;      // 1..31
  int hour = 0;     // 0..23
  int minute = 0;
  int second = 0;
};

class Clock {
 public:
  virtual ~Clock() = default;
  // The local date and time of day.
  virtual DosDateTime Now() = 0;
  // The same time in milliseconds since 1970: Now()'s second changes exactly
  // where this passes a whole thousand.
  virtual int64_t NowMs() = 0;
  // A fixed delay of `ms` milliseconds. Every wait here returns true when a
  // stop is pending (StopPending, platform/process.h): the wait is then cut
  // short, or not begun, and its caller passes the stop up.
  [[nodiscard]] virtual bool Delay(int ms) = 0;
  // The idle time between two passes of a polling loop. Waits until the line
  // (the watched descriptors) or, when given, the keyboard `keys` may have
  // something, or until `until_ms` on the NowMs time line: the next moment the
  // loop must look again whatever arrives. It may return early for no reason.
  // A loop that reads no keys must not ask for them: a key nobody reads would
  // end every wait at once.
  [[nodiscard]] virtual bool IdleUntil(int64_t until_ms, Keyboard* keys) = 0;
  // The wait of a send for room on `fd`, whose output buffer is full: until
  // the device takes more, or until `until_ms`. It may return early for no
  // reason.
  [[nodiscard]] virtual bool AwaitRoom(int fd, int64_t until_ms) = 0;

  // What a device made with this clock tells it of its input, so that the
  // idle wait ends when the line may have something. A clock whose waits
  // do not sleep on descriptors ignores both.
  //
  // Whether the idle wait watches `fd` for input (the serial device, while
  // it is open and readable). A descriptor watched must be read by every
  // polling loop, or what waits on it keeps each idle wait from waiting.
  // Watching one already watched, or unwatching one that is not, does
  // nothing.
  virtual void WatchInput(int /*fd*/, bool /*watch*/) {}
  // Whether the reader of `fd` holds input it has already read and not yet
  // handed out: while one does, the idle wait does not wait, as it would not
  // with the same bytes still in the device.
  virtual void HoldingInput(int /*fd*/, bool /*holding*/) {}
};

// The system's clock: the local time of day, real sleeps, and an idle wait in
// poll() on the descriptors it has been told to watch, which are its own:
// each program's main makes the one its run waits on and hands it to the
// devices and the line of that run; a clock that watches nothing (the last
// lines on standard error, a test's) is made where it is needed.
class RealClock : public Clock {
 public:
  DosDateTime Now() override;
  int64_t NowMs() override;
  [[nodiscard]] bool Delay(int ms) override;
  [[nodiscard]] bool IdleUntil(int64_t until_ms, Keyboard* keys) override;
  [[nodiscard]] bool AwaitRoom(int fd, int64_t until_ms) override;
  void WatchInput(int fd, bool watch) override;
  void HoldingInput(int fd, bool holding) override;

 private:
  std::vector<int> watched_;
  // The watched descriptors whose readers hold input.
  std::vector<int> holding_;
};

// Milliseconds on the system's monotonic clock, which no change of the time of
// day moves: what real waits are measured on, whichever clock the program runs.
int64_t MonotonicMs();

// Seconds since midnight on `clock`, 0 to 86399.
uint32_t SecondsOfDay(Clock& clock);
// Seconds from `start` to `now`, two readings of SecondsOfDay, corrected by a
// day when midnight has passed in between.
int32_t ElapsedSeconds(uint32_t start, uint32_t now);

// Days since 1970-01-01 of a civil date, and back. Used by the virtual clock and
// by tests that build dates.
int64_t DaysFromCivil(int year, int month, int day);
void CivilFromDays(int64_t days, int* year, int* month, int* day);

}  // namespace vortane
