// The device behind /dev/tty, and the path of a device number.
#include "platform/terminal_device.h"

#include <dirent.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include "platform/proc_info.h"

namespace vortane {
namespace {

bool IsCharDevice(const std::string& path, dev_t device) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISCHR(st.st_mode) && st.st_rdev == device;
}

// The name the kernel gives the device ("ttyS0", "ttyUSB0"), from sysfs.
std::string SysfsName(dev_t device) {
  std::string uevent;
  const std::string path =
      "/sys/dev/char/" + std::to_string(major(device)) + ":" + std::to_string(minor(device)) + "/uevent";
  if (!ReadSmallFile(path, 4096, &uevent)) return "";
  const size_t at = uevent.find("DEVNAME=");
  if (at == std::string::npos) return "";
  const size_t start = at + 8;
  const size_t end = uevent.find('\n', start);
  return uevent.substr(start, end == std::string::npos ? std::string::npos : end - start);
}

// The first entry of `folder` (not below it) that is the device.
std::string FindIn(const std::string& folder, dev_t device) {
  DIR* dir = opendir(folder.c_str());
  if (!dir) return "";
  std::string found;
  while (dirent* e = readdir(dir)) {
    if (e->d_name[0] == '.') continue;
    const std::string path = folder + "/" + e->d_name;
    if (IsCharDevice(path, device)) {
      found = path;
      break;
    }
  }
  closedir(dir);
  return found;
}

}  // namespace

dev_t DeviceItself(dev_t device) {
  dev_t terminal = 0;
  if (device == DevTtyNumber() && ControllingTerminalOf(getpid(), &terminal)) return terminal;
  return device;
}

std::string DevicePathOf(dev_t device) {
  const std::string name = SysfsName(device);
  if (!name.empty() && name.find("..") == std::string::npos && IsCharDevice("/dev/" + name, device)) {
    return "/dev/" + name;
  }
  // Pseudo-terminals have no entry in sysfs.
  std::string found = FindIn("/dev/pts", device);
  if (found.empty()) found = FindIn("/dev", device);
  return found;
}

std::string DeviceItselfPath(const std::string& real) {
  struct stat st{};
  if (stat(real.c_str(), &st) != 0 || !S_ISCHR(st.st_mode) || st.st_rdev != DevTtyNumber()) return real;
  const dev_t itself = DeviceItself(st.st_rdev);
  if (itself == st.st_rdev) return real;
  const std::string path = DevicePathOf(itself);
  return path.empty() ? real : path;
}

}  // namespace vortane
