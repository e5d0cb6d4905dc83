// /dev/tty as the device it stands for. A BBS may hand its line on as
// /dev/tty (its controlling terminal), and a sysop may link com1 there; an
// open of /dev/tty, or of a link that leads to it, reports the number of
// /dev/tty itself (5,0), not that of the terminal behind it. Whatever
// compares devices, names a device's lock or names the device in a message
// asks here for the device itself.
#pragma once

#include <sys/types.h>

#include <string>

namespace vortane {

// `device` itself, or, when it is /dev/tty, this process's controlling
// terminal (as found in /proc/self/stat); /dev/tty when there is none.
dev_t DeviceItself(dev_t device);

// The path of the character device `device` under /dev ("/dev/ttyS0",
// "/dev/pts/3"); empty when none is found.
std::string DevicePathOf(dev_t device);

// The path a device's lock and messages name for `real`, a path with its links
// followed: the controlling terminal's own path when `real` is /dev/tty,
// `real` itself otherwise.
std::string DeviceItselfPath(const std::string& real);

}  // namespace vortane
