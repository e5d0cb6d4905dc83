#include "platform/proc_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <vector>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

dev_t DeviceOf(int fd) {
  struct stat st{};
  fstat(fd, &st);
  return st.st_rdev;
}

TEST(ProcInfoTest, ThisProcessAndItsParent) {
  EXPECT_EQ(ParentOf(getpid()), getppid());
  std::string comm;
  ASSERT_TRUE(ReadSmallFile("/proc/self/comm", 64, &comm));
  EXPECT_EQ(CommandName(getpid()) + "\n", comm);
  // Starting from 1 shows, in a run as root, that both values were really written as 0.
  uid_t real = 1, effective = 1;
  ASSERT_TRUE(UsersOf(getpid(), &real, &effective));
  EXPECT_EQ(real, getuid());
  EXPECT_EQ(effective, geteuid());
  EXPECT_FALSE(IsStopped(getpid()));
}

// The ancestors are the parent first, then each one's parent, without init. A
// child has this process in front of this process's own.
TEST(ProcInfoTest, TheAncestorsParentFirstWithoutInit) {
  const std::vector<pid_t> mine = Ancestors();
  EXPECT_EQ(std::count(mine.begin(), mine.end(), 1), 0);
  for (size_t i = 1; i < mine.size(); ++i) EXPECT_EQ(ParentOf(mine[i - 1]), mine[i]);
  std::vector<pid_t> want = {getpid()};
  want.insert(want.end(), mine.begin(), mine.end());
  const pid_t child = fork();
  if (child == 0) _exit(Ancestors() == want ? 0 : 1);
  int status = -1;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

// A process that is gone answers with nothing.
TEST(ProcInfoTest, AProcessThatIsGone) {
  const pid_t gone = testenv::GonePid();
  uid_t real = 0, effective = 0;
  EXPECT_EQ(ParentOf(gone), 0);
  EXPECT_EQ(CommandName(gone), "");
  EXPECT_FALSE(IsStopped(gone));
  EXPECT_FALSE(UsersOf(gone, &real, &effective));
  EXPECT_FALSE(HasDeviceOpen(gone, makedev(136, 0)));
}

TEST(ProcInfoTest, AStoppedChild) {
  const pid_t child = testenv::LiveChild();
  ASSERT_GT(child, 0);
  kill(child, SIGSTOP);
  bool seen = false;
  // The stop takes effect some time after kill returns, so the state is polled, up to 1000 times a
  // millisecond apart. `seen` keeps the last answer for the check below.
  for (int i = 0; i < 1000 && !(seen = IsStopped(child)); ++i) usleep(1000);
  EXPECT_TRUE(seen);
  kill(child, SIGCONT);
  for (int i = 0; i < 1000 && IsStopped(child); ++i) usleep(1000);
  EXPECT_FALSE(IsStopped(child));
  testenv::EndChild(child);
}

// The device is found by its number, through any path that opened it, and
// only while it is open.
TEST(ProcInfoTest, TheDevicesAProcessHasOpen) {
  testenv::TestEnv env;
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  // The number is taken while the slave is open, since the checks after the close still need it.
  const dev_t line = DeviceOf(pty.slave);
  EXPECT_TRUE(HasDeviceOpen(getpid(), line));
  EXPECT_FALSE(HasDeviceOpen(getpid(), makedev(1, 5))) << "/dev/zero is not open";
  close(pty.slave);
  pty.slave = -1;
  // The master side is still open here, but it has a device number of its own and does not count
  // as the slave.
  EXPECT_FALSE(HasDeviceOpen(getpid(), line));
  ASSERT_EQ(symlink(pty.slave_path.c_str(), "com1"), 0);
  int fd = open("com1", O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(HasDeviceOpen(getpid(), line));
  close(fd);
  EXPECT_FALSE(HasDeviceOpen(getpid(), line));
}

// The seventh field of /proc/PID/stat, in the kernel's encoding of a device
// number, behind a command that may hold blanks and brackets.
TEST(ProcInfoTest, TheControllingTerminalInTheStatText) {
  struct Case {
    const char* what;
    std::string stat;
    bool found;
    dev_t device;
  };
  const Case cases[] = {
      {"/dev/pts/0", "4242 (bash) S 1 4242 4242 34816 4242 4194560 0", true, makedev(136, 0)},
      {"/dev/ttyS1", "17 (getty) S 1 17 17 1089 17 0", true, makedev(4, 65)},
      {"/dev/pts/300: the minor's high bits", "9 (a) S 1 9 9 1083436 9 0", true, makedev(136, 300)},
      {"brackets and blanks in the command", "9 (x) S 2 (y) S 1 9 9 34817 9 0", true, makedev(136, 1)},
      {"none", "9 (daemon) S 1 9 9 0 -1 0", false, 0},
      {"cut short", "9 (daemon) S 1 9", false, 0},
      {"no command", "9 daemon S 1 9 9 34816", false, 0},
      {"a negative number", "9 (a) S 1 9 9 -5 9", false, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dev_t device = 0;
    EXPECT_EQ(TerminalInStat(c.stat, &device), c.found);
    if (c.found) {
      EXPECT_EQ(device, c.device);
    }
  }
}

// A process whose controlling terminal is a pseudo-terminal, with it open as
// /dev/tty alone: that device is what it has open.
TEST(ProcInfoTest, ADeviceOpenAsDevTty) {
  testenv::PtyPair pty;
  ASSERT_TRUE(pty.ok());
  const dev_t line = DeviceOf(pty.slave);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t child = fork();
  if (child == 0) {
    close(ready[0]);
    if (setsid() < 0 || ioctl(pty.slave, TIOCSCTTY, 0) != 0) _exit(1);
    close(pty.slave);
    close(pty.master);
    const int tty = open("/dev/tty", O_RDWR | O_NOCTTY);
    if (tty < 0) _exit(2);
    (void)!write(ready[1], "x", 1);
    pause();
    _exit(0);
  }
  close(ready[1]);
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  close(ready[0]);
  dev_t terminal = 0;
  EXPECT_TRUE(ControllingTerminalOf(child, &terminal));
  EXPECT_EQ(terminal, line);
  EXPECT_TRUE(HasDeviceOpen(child, line));
  EXPECT_FALSE(HasDeviceOpen(child, makedev(136, 999)));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
}

// The slave's number, and which process holds the master: this one, and a
// child that holds another pseudo-terminal's master (not this one's).
TEST(ProcInfoTest, ThePseudoTerminalAndWhoHoldsItsMaster) {
  testenv::PtyPair pty, other;
  ASSERT_TRUE(pty.ok() && other.ok());
  unsigned number = 0;
  ASSERT_TRUE(PtyNumberOf(pty.slave, &number));
  EXPECT_EQ("/dev/pts/" + std::to_string(number), pty.slave_path);
  EXPECT_FALSE(PtyNumberOf(pty.master, &number)) << "the master is no slave";
  int file = open("/dev/null", O_RDONLY);
  EXPECT_FALSE(PtyNumberOf(file, &number));
  close(file);
  ASSERT_TRUE(PtyNumberOf(pty.slave, &number));
  EXPECT_TRUE(HasPtyMasterOpen(getpid(), number));

  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t child = fork();
  if (child == 0) {
    close(pty.master);  // only the other pseudo-terminal's master stays open here
    (void)!write(ready[1], "r", 1);
    pause();
    _exit(0);
  }
  char c = 0;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  unsigned other_number = 0;
  ASSERT_TRUE(PtyNumberOf(other.slave, &other_number));
  EXPECT_FALSE(HasPtyMasterOpen(child, number));
  EXPECT_TRUE(HasPtyMasterOpen(child, other_number));
  kill(child, SIGKILL);
  waitpid(child, nullptr, 0);
  close(ready[0]);
  close(ready[1]);
  close(pty.master);
  pty.master = -1;
  EXPECT_FALSE(HasPtyMasterOpen(getpid(), number));
}

}  // namespace
}  // namespace vortane
