// The serial line as the program sees it: the operations of a resident serial
// driver plus the DTR switch. One implementation talks to a real serial device
// through termios (serial_device.h); the simulated modem (sim_modem.h) plays the
// modem and the far end for tests and the demo.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace vortane {

class SerialPort {
 public:
  virtual ~SerialPort() = default;
  // Presence test and activation: true when the port can be used.
  virtual bool Open() = 0;
  // Hands one byte to the line; returns when it has been taken.
  virtual void Send(uint8_t ch) = 0;
  // One received byte, or NUL when nothing waits. Never blocks.
  virtual uint8_t Receive() = 0;
  // The modem reports a carrier.
  virtual bool Carrier() = 0;
  // At least one received byte waits.
  virtual bool DataReady() = 0;
  // Releases the port at the end of the run. Never drops the line.
  virtual void Release() = 0;
  // Raises or lowers DTR alone, every other modem-control line as it was.
  virtual void SetDtr(bool on) = 0;
  // After a failed Open: one line naming what was tried and why it could not be
  // used ("com1 -> /dev/ttyUSB0: Permission denied"); empty when there is
  // nothing to add.
  virtual std::string OpenFailure() const { return {}; }
  // Lines for the trace about how the port was opened (the device's lock).
  virtual std::vector<std::string> OpenNotes() const { return {}; }
  // After a successful Open: one line for the log and standard error when the
  // port is used in a way the sysop must hear of ("com1 -> /dev/ttyUSB0: no
  // lock can be made in /var/lock (Permission denied): the line is used
  // without one"); empty otherwise.
  virtual std::string OpenWarning() const { return {}; }
  // For standard error at the end of the run: the line given up for lost
  // while a byte could not be sent ("... was given up for lost"); empty when
  // it was not.
  virtual std::string GivenUpNote() const { return {}; }
};

}  // namespace vortane
