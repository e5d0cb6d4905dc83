// Which standard streams are the serial line.
#include "platform/line_streams.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "platform/terminal_device.h"

namespace vortane {
namespace {

// `fd` is open on the character device `device` (as /dev/tty too, when that
// is the device behind it).
bool DescriptorIsDevice(int fd, dev_t device) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && DeviceItself(st.st_rdev) == device;
}

}  // namespace

bool CharDeviceOf(const std::string& path, dev_t* device) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  *device = DeviceItself(st.st_rdev);
  return true;
}

int StreamOnDevice(dev_t device) {
  for (int fd = 0; fd < 3; ++fd) {
    const int status = fcntl(fd, F_GETFL);
    if (status >= 0 && (status & O_ACCMODE) == O_RDWR && DescriptorIsDevice(fd, device)) return fd;
  }
  return -1;
}

LineStreams FindLineStreams(const std::vector<dev_t>& lines) {
  LineStreams streams;
  for (int fd = 0; fd < 3; ++fd)
    streams.is_line[fd] = std::any_of(lines.begin(), lines.end(), [fd](dev_t d) { return DescriptorIsDevice(fd, d); });
  return streams;
}

bool StreamIsLine(const LineStreams& streams, int fd) { return fd >= 0 && fd < 3 && streams.is_line[fd]; }

const char* StreamName(int fd) {
  static const char* const kNames[] = {"standard input", "standard output", "standard error"};
  return fd >= 0 && fd < 3 ? kNames[fd] : "a standard stream";
}

}  // namespace vortane
