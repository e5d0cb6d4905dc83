#include "platform/proc_info.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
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
  const dev_t line = DeviceOf(pty.slave);
  EXPECT_TRUE(HasDeviceOpen(getpid(), line));
  EXPECT_FALSE(HasDeviceOpen(getpid(), makedev(1, 5))) << "/dev/zero is not open";
  close(pty.slave);
  pty.slave = -1;
  EXPECT_FALSE(HasDeviceOpen(getpid(), line));
  ASSERT_EQ(symlink(pty.slave_path.c_str(), "com1"), 0);
  int fd = open("com1", O_RDWR | O_NOCTTY);
  ASSERT_GE(fd, 0);
  EXPECT_TRUE(HasDeviceOpen(getpid(), line));
  close(fd);
  EXPECT_FALSE(HasDeviceOpen(getpid(), line));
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
