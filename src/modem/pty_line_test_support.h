// Test and benchmark support: a line in real time. The serial device is the
// slave side of a pseudo-terminal, opened as the program opens its device, and
// the far end writes on the master side; a pseudo-terminal has no modem lines,
// so the carrier is a switch that another thread may flip at any moment.
//
// Together with the real clock it was made with (clock(), which its device
// wakes), it measures how soon the polling loops see what happens on the
// line: a byte arriving, the carrier going.
#pragma once

#include <time.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <string>
#include <thread>

#include "platform/serial_device.h"
#include "platform/serial_port.h"
#include "platform/pty_test_support.h"

namespace vortane::testenv {

class PtyLine : public SerialPort {
 public:
  PtyLine() : device_(pty_.slave_path, clock_) {}
  bool ok() const { return pty_.ok(); }
  // The clock whose idle waits the line's device ends when a byte comes.
  Clock& clock() { return clock_; }

  bool Open() override { return device_.Open(); }
  void Send(uint8_t ch) override { device_.Send(ch); }
  uint8_t Receive() override { return device_.Receive(); }
  bool Carrier() override { return carrier_.load(); }
  bool DataReady() override { return device_.DataReady(); }
  void Release() override { device_.Release(); }
  void SetDtr(bool on) override { device_.SetDtr(on); }

  void set_carrier(bool on) { carrier_.store(on); }
  // The far end writes `bytes`.
  void Arrive(const std::string& bytes) {
    ssize_t n = write(pty_.master, bytes.data(), bytes.size());
    (void)n;  // a failed write shows as a byte that never comes
  }

 private:
  PtyPair pty_;
  RealClock clock_;
  SerialDevice device_;
  std::atomic<bool> carrier_{true};
};

// Starts `happen` on another thread `after_ms` from now; Seen() gives the
// milliseconds from the moment it happened to the call of Seen().
class HappeningAfter {
 public:
  using Clock = std::chrono::steady_clock;
  template <typename Fn>
  HappeningAfter(int after_ms, Fn happen)
      : thread_([this, after_ms, happen] {
          std::this_thread::sleep_for(std::chrono::milliseconds(after_ms));
          at_.store(Clock::now().time_since_epoch().count());
          happen();
        }) {}
  ~HappeningAfter() {
    if (thread_.joinable()) thread_.join();
  }
  HappeningAfter(const HappeningAfter&) = delete;
  HappeningAfter& operator=(const HappeningAfter&) = delete;

  // Waits for the thread; the milliseconds since the happening.
  double Seen() {
    const Clock::time_point seen = Clock::now();
    thread_.join();
    const Clock::time_point at{Clock::duration{at_.load()}};
    return std::chrono::duration<double, std::milli>(seen - at).count();
  }

 private:
  std::atomic<Clock::rep> at_{0};
  std::thread thread_;
};

}  // namespace vortane::testenv
