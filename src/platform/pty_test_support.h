// Test support: a pseudo-terminal pair. The slave side plays a terminal or a
// serial device; the test holds the master side as the far end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <string>

namespace vortane::testenv {

struct PtyPair {
  int master = -1;
  int slave = -1;  // the test's own handle, to look at the settings
  std::string slave_path;

  PtyPair() {
    master = posix_openpt(O_RDWR | O_NOCTTY);
    if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) return;
    char name[128];
    if (ptsname_r(master, name, sizeof name) != 0) return;
    slave_path = name;
    slave = open(name, O_RDWR | O_NOCTTY);
  }
  ~PtyPair() {
    if (slave >= 0) close(slave);
    if (master >= 0) close(master);
  }
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  bool ok() const { return master >= 0 && slave >= 0; }
  termios Settings() const {
    termios t{};
    tcgetattr(slave, &t);
    return t;
  }
  void Set(const termios& t) const { tcsetattr(slave, TCSANOW, &t); }
};

}  // namespace vortane::testenv
