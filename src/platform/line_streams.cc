// Which standard streams are the serial line.
#include "platform/line_streams.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace vortane {
namespace {

bool g_is_line[3] = {false, false, false};

// `fd` is open on the character device `device`.
bool DescriptorIsDevice(int fd, dev_t device) {
  struct stat st{};
  return fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

}  // namespace

bool CharDeviceOf(const std::string& path, dev_t* device) {
  struct stat st{};
  if (stat(path.c_str(), &st) != 0 || !S_ISCHR(st.st_mode)) return false;
  *device = st.st_rdev;
  return true;
}

void MarkLineStreams(const std::vector<dev_t>& lines) {
  for (int fd = 0; fd < 3; ++fd)
    g_is_line[fd] = std::any_of(lines.begin(), lines.end(), [fd](dev_t d) { return DescriptorIsDevice(fd, d); });
}

bool StreamIsLine(int fd) { return fd >= 0 && fd < 3 && g_is_line[fd]; }

void ClearLineStreams() { std::fill(std::begin(g_is_line), std::end(g_is_line), false); }

}  // namespace vortane
