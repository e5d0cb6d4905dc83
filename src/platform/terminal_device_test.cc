#include "platform/terminal_device.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "platform/env_test_support.h"
#include "platform/line_streams.h"
#include "platform/proc_info.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

dev_t DeviceOf(int fd) {
  struct stat st{};
  fstat(fd, &st);
  return st.st_rdev;
}

// Runs `check` in a child that leads a session of its own with the
// pseudo-terminal as its controlling terminal; its exit code, 0 when every
// check held (each failing check has its own code).
template <typename Check>
int InSessionOf(const testenv::PtyPair& pty, Check check) {
  const pid_t child = fork();
  if (child == 0) {
    if (setsid() < 0 || ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(100);
    _exit(check());
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Every device but /dev/tty is itself, and is found under /dev by its number.
TEST(TerminalDeviceTest, EveryOtherDeviceIsItself) {
  EXPECT_EQ(DeviceItself(makedev(1, 3)), makedev(1, 3));
  EXPECT_EQ(DeviceItself(makedev(136, 7)), makedev(136, 7));
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  EXPECT_EQ(DevicePathOf(DeviceOf(pty.slave)), pty.slave_path);
  EXPECT_EQ(DevicePathOf(makedev(1, 3)), "/dev/null");
  EXPECT_EQ(DevicePathOf(makedev(136, 1048000)), "") << "no such device";
  EXPECT_EQ(DeviceItselfPath("/dev/null"), "/dev/null");
}

// With the pseudo-terminal as the controlling terminal, /dev/tty is that
// device: for the number, for a link that leads there, for a stream opened as
// /dev/tty, and for the path that names the device.
TEST(TerminalDeviceTest, DevTtyIsTheControllingTerminal) {
  testenv::TestEnv env;
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  ASSERT_EQ(symlink("/dev/tty", "com1"), 0);
  const dev_t line = DeviceOf(pty.slave);
  const std::string path = pty.slave_path;
  const int code = InSessionOf(pty, [&] {
    if (DeviceItself(DevTtyNumber()) != line) return 1;
    if (DeviceItselfPath("/dev/tty") != path) return 2;
    dev_t d = 0;
    if (!CharDeviceOf("com1", &d) || d != line) return 3;
    // Standard input and output opened as /dev/tty: they are the line.
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0 || dup2(tty, 0) < 0 || dup2(tty, 1) < 0) return 4;
    close(tty);
    const LineStreams streams = FindLineStreams({line});
    if (!StreamIsLine(streams, 0) || !StreamIsLine(streams, 1)) return 5;
    if (StreamOnDevice(line) != 0) return 6;
    return 0;
  });
  EXPECT_EQ(code, 0);
}

}  // namespace
}  // namespace vortane
