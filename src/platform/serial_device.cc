// The serial device through termios: raw mode on open, one byte at a time out
// and what waits at once in, DCD and DTR through the modem-control ioctls, and
// the settings put back on release.
#include "platform/serial_device.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/dos_names.h"
#include "platform/line_streams.h"
#include "platform/process.h"
#include "platform/terminal_device.h"

namespace vortane {
namespace {

// Pending output is given this long to make progress before it is thrown away,
// and never more than the overall bound in all; a line held up by flow control
// must not keep the program from ending.
constexpr int kDrainStallMs = 2000;
constexpr int kDrainLimitMs = 30000;

// A send that waits for room looks at the carrier this often.
constexpr int kRoomLookMs = 100;

void SleepMs(int ms) {
  timespec ts{0, static_cast<long>(ms) * 1000000};
  nanosleep(&ts, nullptr);
}

// A device that is open (or holds its lock) is released by the end of the
// process, however it ends, unless it has been released already.
void ReleaseAtExit(void* device) { static_cast<SerialDevice*>(device)->Release(); }

// Raw 8-bit transfer on top of the BBS's settings: no line editing, echo,
// signals or character translation in either direction; the speed, the stop
// bits and the flow control stay as they were set. The modem-status lines are
// ignored for reads and writes and closing never hangs up.
termios RawSettings(const termios& base) {
  termios t = base;
  t.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INPCK | INLCR | IGNCR | ICRNL | IUCLC);
  t.c_oflag &= ~(OPOST | ONLCR | OCRNL | ONOCR | ONLRET | OLCUC);
  t.c_lflag &= ~(ECHO | ECHOE | ECHOK | ECHONL | ICANON | ISIG | IEXTEN);
  t.c_cflag &= ~(CSIZE | PARENB | HUPCL);
  t.c_cflag |= CS8 | CREAD | CLOCAL;
  t.c_cc[VMIN] = 0;
  t.c_cc[VTIME] = 0;
  return t;
}

}  // namespace

std::string DescribeDevice(const std::string& path) {
  std::string text = path;
  struct stat st{};
  char target[4096];
  if (lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    ssize_t n = readlink(path.c_str(), target, sizeof target - 1);
    if (n >= 0) text += " -> " + std::string(target, static_cast<size_t>(n));
  }
  // /dev/tty says nothing about which line it is.
  char real[PATH_MAX];
  if (realpath(path.c_str(), real)) {
    const std::string itself = DeviceItselfPath(real);
    if (itself != real) text += " (" + itself + ")";
  }
  return text;
}

std::string SerialDevicePath(int port) {
  std::string number = std::to_string(port + 1);
  std::string entry = HostPath("com" + number);
  struct stat st{};
  if (lstat(entry.c_str(), &st) == 0) return entry;
  return "/dev/ttyS" + std::to_string(port);
}

SerialDevice::SerialDevice(int port, Clock& clock) : path_(SerialDevicePath(port)), clock_(&clock) {}

SerialDevice::SerialDevice(std::string path, Clock& clock) : path_(std::move(path)), clock_(&clock) {}

SerialDevice::~SerialDevice() { Release(); }

bool SerialDevice::Failed(const std::string& reason) {
  failure_ = DescribeDevice(path_) + ": " + reason;
  if (lock_.kind == DeviceLock::Kind::kTaken) {
    DropLock();
    lock_.notes.push_back("lock " + lock_.path + " removed");
  }
  RemoveRestoreHook(ReleaseAtExit, this);
  return false;
}

bool SerialDevice::ModemLines(int* lines) const {
  *lines = 0;
  return fd_ >= 0 && ioctl(fd_, TIOCMGET, lines) == 0;
}

std::string SerialDevice::OpenWarning() const {
  const std::string warning = NoLockWarning(lock_);
  return warning.empty() ? warning : DescribeDevice(path_) + ": " + warning;
}

void SerialDevice::DropLock() {
  if (lock_.kind == DeviceLock::Kind::kTaken) RemoveDeviceLock(lock_.path);
  lock_.kind = DeviceLock::Kind::kNone;
}

bool SerialDevice::Open() {
  if (fd_ >= 0) return true;
  failure_.clear();
  stream_note_.clear();
  lock_ = DeviceLock{};
  // The lock names the device itself, whatever links lead to it (/dev/tty
  // included). A path that leads nowhere, or to something other than a
  // device, fails below with the reason.
  char real[PATH_MAX];
  struct stat st{};
  int stream = -1;
  if (realpath(path_.c_str(), real) && stat(real, &st) == 0 && S_ISCHR(st.st_mode)) {
    // Removed again by the end of the process, however it ends.
    AddRestoreHook(ReleaseAtExit, this);
    lock_ = TakeDeviceLock(lock_folder_, DeviceItselfPath(real));
    const std::string refusal = LockRefusal(lock_);
    if (!refusal.empty()) return Failed(refusal);
    // The line the BBS handed over as a standard stream is used as it is: its
    // path may not be open to this user at all (a getty hands the line over
    // for its group, and the BBS's user may lack that group).
    stream = StreamOnDevice(DeviceItself(st.st_rdev));
  }
  int fd = stream >= 0 ? fcntl(stream, F_DUPFD_CLOEXEC, 3)
                       : open(path_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return Failed(strerror(errno));
  // A duplicate shares its file status with the BBS's stream, which is left
  // as it is: its writes may block, and each send first asks for room.
  const int status = fcntl(fd, F_GETFL);
  blocking_ = status >= 0 && (status & O_NONBLOCK) == 0;
  if (stream >= 0) {
    stream_note_ = DescribeDevice(path_) + ": the line is open as " + StreamName(stream) +
                   ", and the run uses that stream instead of opening the device again";
  }
  termios original{};
  if (!isatty(fd)) {
    close(fd);
    return Failed("not a terminal device");
  }
  if (tcgetattr(fd, &original) != 0) {
    int err = errno;
    close(fd);
    return Failed(strerror(err));
  }
  termios raw = RawSettings(original);
  if (tcsetattr(fd, TCSANOW, &raw) != 0) {
    int err = errno;
    close(fd);
    return Failed(strerror(err));
  }
  int lines = 0;
  had_lines_ = ioctl(fd, TIOCMGET, &lines) == 0;
  dtr_at_open_ = had_lines_ && (lines & TIOCM_DTR) != 0;
  fd_ = fd;
  saved_ = original;
  in_at_ = in_end_ = 0;
  lost_ = false;
  carrier_at_last_look_ = false;
  clock_->WatchInput(fd_, true);
  AddRestoreHook(ReleaseAtExit, this);
  return true;
}

void SerialDevice::Send(uint8_t ch) {
  if (fd_ < 0 || lost_) return;
  Clock& clock = *clock_;
  int64_t since = -1;  // when this byte began to wait for room
  for (;;) {
    if (RoomToSend()) {
      ssize_t n = write(fd_, &ch, 1);
      if (n == 1) return;
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK) return;  // the line is gone
    }
    // The output buffer is full: wait until the driver takes more, as long as
    // it may. The carrier going means that what waits is for nobody.
    const bool carrier = Carrier();
    if (!carrier && carrier_at_last_look_) {
      GiveUpSending(false);
      return;
    }
    carrier_at_last_look_ = carrier;
    const int64_t now = clock.NowMs();
    if (since < 0) since = now;
    if (now - since >= kSendStallMs) {
      GiveUpSending(true);
      return;
    }
    pollfd p{fd_, POLLOUT, 0};
    if (poll(&p, 1, 0) > 0 && (p.revents & (POLLERR | POLLHUP | POLLNVAL))) return;
    // A stop pending: the byte is given up, and the run goes to its end.
    if (clock.AwaitRoom(fd_, std::min(now + kRoomLookMs, since + kSendStallMs))) return;
  }
}

bool SerialDevice::RoomToSend() const {
  if (!blocking_) return true;  // the write itself says so
  pollfd p{fd_, POLLOUT, 0};
  return poll(&p, 1, 0) > 0 && (p.revents & POLLOUT) != 0;
}

std::vector<std::string> SerialDevice::OpenNotes() const {
  std::vector<std::string> notes = lock_.notes;
  if (!stream_note_.empty()) notes.push_back(stream_note_);
  return notes;
}

void SerialDevice::GiveUpSending(bool lost) {
  tcflush(fd_, TCOFLUSH);
  carrier_at_last_look_ = false;
  if (!lost) return;
  lost_ = true;
  given_up_note_ = DescribeDevice(path_) + ": the line took nothing for " + std::to_string(kSendStallMs / 1000) +
                   " seconds and was given up for lost";
}

void SerialDevice::FillAhead() {
  if (fd_ < 0 || in_at_ < in_end_) return;
  ssize_t n = read(fd_, in_, sizeof in_);
  if (n > 0) {
    in_at_ = 0;
    in_end_ = static_cast<size_t>(n);
    clock_->HoldingInput(fd_, true);
    return;
  }
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  // Nothing read (the raw settings make an empty read return at once) or an
  // error. A device that is gone (unplugged, hung up, the far side of a pseudo
  // terminal closed) stays readable for good, so the idle wait must stop
  // watching it or it would never wait again.
  bool gone = n < 0;
  if (!gone) {
    pollfd p{fd_, POLLIN, 0};
    gone = poll(&p, 1, 0) > 0 && (p.revents & (POLLHUP | POLLERR | POLLNVAL)) != 0;
  }
  if (gone) clock_->WatchInput(fd_, false);
}

uint8_t SerialDevice::Receive() {
  FillAhead();
  if (in_at_ == in_end_) return 0;
  const uint8_t ch = in_[in_at_++];
  if (in_at_ == in_end_) clock_->HoldingInput(fd_, false);
  return ch;
}

bool SerialDevice::DataReady() {
  FillAhead();
  return in_at_ < in_end_;
}

bool SerialDevice::Carrier() {
  if (fd_ < 0 || lost_) return false;
  int lines = 0;
  if (ioctl(fd_, TIOCMGET, &lines) != 0) return false;  // no modem-control lines
  return (lines & TIOCM_CAR) != 0;
}


void SerialDevice::SetDtr(bool on) {
  if (fd_ < 0) return;
  int bits = TIOCM_DTR;
  ioctl(fd_, on ? TIOCMBIS : TIOCMBIC, &bits);
}

void SerialDevice::Release() {
  if (fd_ < 0) {
    DropLock();
    RemoveRestoreHook(ReleaseAtExit, this);
    return;
  }
  int64_t start = MonotonicMs();
  int64_t last_progress = start;
  int last_left = -1;
  for (;;) {
    int left = 0;
    if (ioctl(fd_, TIOCOUTQ, &left) != 0 || left <= 0) break;
    int64_t now = MonotonicMs();
    if (last_left < 0 || left < last_left) {
      last_left = left;
      last_progress = now;
    }
    if (now - last_progress >= kDrainStallMs || now - start >= kDrainLimitMs) {
      // Closing would wait for it again; what could not be sent is dropped.
      tcflush(fd_, TCOFLUSH);
      break;
    }
    SleepMs(10);
  }
  // The settings exactly as found, HUPCL too: while the BBS holds the port our
  // close is not the last, and when it closes the port it gets what it chose.
  tcsetattr(fd_, TCSANOW, &saved_);
  // DTR as the BBS had it: a run that hung up raised it again, one that did not
  // never touched it; either way the BBS finds the line as it left it.
  if (had_lines_) {
    int bits = TIOCM_DTR;
    ioctl(fd_, dtr_at_open_ ? TIOCMBIS : TIOCMBIC, &bits);
  }
  clock_->WatchInput(fd_, false);
  clock_->HoldingInput(fd_, false);
  close(fd_);
  fd_ = -1;
  in_at_ = in_end_ = 0;
  DropLock();
  RemoveRestoreHook(ReleaseAtExit, this);
}

}  // namespace vortane
