// The real serial line: a terminal device driven through termios, which carries
// the bytes to and from the modem and drives its DTR line.
//
// The BBS hands the line over with its speed and flow control already set and
// the caller connected. Opening the device switches it to raw 8-bit transfer and
// ignores the modem-status lines for reads and writes; the carrier is read from
// the DCD line on request. Releasing puts the BBS's settings back exactly as
// they were found (so the line hangs up on close only when the BBS asked for
// that and our close is the last), and DTR as it was found.
//
// What waits on the line is read in one call and handed out a byte at a time.
// A send waits for room in the output buffer only while room can come: the
// wait gives up when the carrier goes, and a line that takes nothing for
// kSendStallMs on the device's clock (a modem switched off under hardware
// flow control, a far end that never reads) counts as lost from then on, as an
// unplugged device does: what waits to go out is dropped, nothing more is sent
// and no carrier is reported.
//
// When a standard stream is open on the device (the BBS behind a getty hands
// the line over as its standard streams), the device is not opened again: the
// run works on a duplicate of that stream, whose file status it leaves as the
// BBS had it.
//
// Before the device is opened it is locked for this run with the lock file that
// the machine's other serial programs honour (device_lock.h); a device locked by
// another live process, or whose lock is in doubt, is not opened at all. The
// lock goes on release.
#pragma once

#include <termios.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "platform/device_lock.h"
#include "platform/clock.h"
#include "platform/serial_port.h"

namespace vortane {

// The device for zero-based port `port` (0 = COM1, 1 = COM2): the entry named
// "com1", "com2"... in the current directory in any letter case when there is one
// (normally a symbolic link to the real device), otherwise /dev/ttyS0, /dev/ttyS1...
std::string SerialDevicePath(int port);

// The device as the operator set it up: a link shows where it points
// ("com1 -> /dev/ttyUSB0"), anything else its own path; a path that leads to
// /dev/tty names the terminal behind it too ("com1 -> /dev/tty (/dev/ttyS0)").
std::string DescribeDevice(const std::string& path);

// A send that makes no progress this long, in milliseconds, gives the line up.
constexpr int kSendStallMs = 30000;

class SerialDevice : public SerialPort {
 public:
  // The device of zero-based port `port`, found by SerialDevicePath. A send's
  // wait for room is measured on `clock` (not owned; it outlives the device),
  // and the clock is told while the device's input is to be watched and
  // while the device holds input it has read, so that its idle wait ends when
  // the line may have something.
  SerialDevice(int port, Clock& clock);
  // An explicit device path.
  SerialDevice(std::string path, Clock& clock);
  ~SerialDevice() override;
  SerialDevice(const SerialDevice&) = delete;
  SerialDevice& operator=(const SerialDevice&) = delete;

  bool Open() override;
  void Send(uint8_t ch) override;
  uint8_t Receive() override;
  bool Carrier() override;
  bool DataReady() override;
  void Release() override;
  void SetDtr(bool on) override;
  std::string OpenFailure() const override { return failure_; }
  std::vector<std::string> OpenNotes() const override;
  std::string OpenWarning() const override;
  std::string GivenUpNote() const override { return given_up_note_; }

  const std::string& path() const { return path_; }
  // The lock as the last Open found it.
  const DeviceLock& lock() const { return lock_; }
  // Where the lock files are made; kLockFolder unless a test says otherwise.
  void set_lock_folder(std::string folder) { lock_folder_ = std::move(folder); }
  // The modem-control lines (TIOCM_CAR, TIOCM_DSR, ...) of the open device;
  // false when it has none.
  bool ModemLines(int* lines) const;

 private:
  // Reads what waits on the line into the input buffer when it is empty.
  void FillAhead();
  // A write of one byte will not wait: always on a descriptor of our own
  // (non-blocking), and on a blocking one when the driver has room.
  bool RoomToSend() const;
  // Drops what waits to go out; with `lost`, the line counts as lost.
  void GiveUpSending(bool lost);
  // Records why Open failed; false, for Open to return.
  bool Failed(const std::string& reason);
  void DropLock();

  std::string path_;
  Clock* clock_;
  std::string failure_;
  // The trace's line when a standard stream is used as the line.
  std::string stream_note_;
  int fd_ = -1;
  // fd_ is a duplicate of a blocking standard stream.
  bool blocking_ = false;
  termios saved_{};
  std::string lock_folder_ = kLockFolder;
  DeviceLock lock_;
  // DTR as it was at open, when the device has modem-control lines.
  bool had_lines_ = false;
  bool dtr_at_open_ = false;
  // Input read from the device and not yet handed out: in_[in_at_, in_end_).
  uint8_t in_[4096] = {};
  size_t in_at_ = 0;
  size_t in_end_ = 0;
  // The line took nothing for kSendStallMs: nothing more is sent.
  bool lost_ = false;
  // What the end of the run says of it, once the line has been given up.
  std::string given_up_note_;
  // The carrier was there at the last look of a wait for room.
  bool carrier_at_last_look_ = false;
};

}  // namespace vortane
