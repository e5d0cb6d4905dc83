// The serial line as standard input, output or error. A BBS behind a getty
// starts its programs with the caller's line as all three; a run must then
// neither draw its screen there, nor read keys from it, nor write its messages
// to it: every byte on the line is the run's own traffic with the modem. Which
// streams are the line is decided by the device itself (its device number),
// whatever name or link led to it, /dev/tty included (terminal_device.h).
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace vortane {

// The device number of the character device at `path` (links followed; for
// /dev/tty the controlling terminal's); false when the path leads to none.
bool CharDeviceOf(const std::string& path, dev_t* device);

// The first standard stream (0, 1 or 2) open for reading and writing on the
// character device `device`, whatever the marks say; -1 when none is.
int StreamOnDevice(dev_t device);

// Which of standard input, output and error (0, 1, 2) are the line. Decided
// once at the start of a run and kept in the run's record of its standard
// streams (platform/stream_write.h), which the end notes are written through
// too.
struct LineStreams {
  bool is_line[3] = {false, false, false};
  friend bool operator==(const LineStreams&, const LineStreams&) = default;
};

// For standard input, output and error, whether each is open on one of
// `lines`.
LineStreams FindLineStreams(const std::vector<dev_t>& lines);

// Standard stream `fd` (0, 1 or 2) is the line and is not to be used.
bool StreamIsLine(const LineStreams& streams, int fd);

// The name of standard stream `fd` in a message ("standard output"); "a
// standard stream" for any other descriptor.
const char* StreamName(int fd);

}  // namespace vortane
