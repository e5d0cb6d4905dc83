#include "platform/device_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>

#include "platform/test_child.h"
#include "platform/test_env.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::WriteFile;

std::string PidText(pid_t pid) {
  char buf[16];
  snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}

// The id of a process that has ended, and a child that lives until EndChild.
pid_t GonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

pid_t LiveChild() {
  pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

void EndChild(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

TEST(DeviceLockTest, LockFileNames) {
  EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(LockFileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(LockFileName("/dev/serial/by-id/usb-modem"), "LCK..serial_by-id_usb-modem");
  EXPECT_EQ(LockFileName("/srv/tty9"), "LCK..srv_tty9");
}

// The cases of a lock folder, each in a fresh one: what the lock file held
// before, what TakeDeviceLock made of it, and what is left once this process
// has let go of the device.
TEST(DeviceLockTest, EveryStateOfTheLockFile) {
  const pid_t gone = GonePid();
  const pid_t live = LiveChild();
  struct Case {
    const char* what;
    std::string before;  // what the lock file holds; "-" for no lock file
    DeviceLock::Kind kind;
    std::string note;    // the first trace note
    bool ours_after;     // the lock holds this process's id while the device is used
  };
  const Case cases[] = {
      {"none", "-", DeviceLock::Kind::kTaken, "taken", true},
      {"stale", PidText(gone), DeviceLock::Kind::kTaken, "(process " + std::to_string(gone) + " is gone)", true},
      {"no process id", "garbage\n", DeviceLock::Kind::kTaken, "(no process id)", true},
      {"empty", "", DeviceLock::Kind::kTaken, "(no process id)", true},
      {"the old binary form", std::string("\x01\x02\x03\x04", 4), DeviceLock::Kind::kTaken, "(no process id)", true},
      {"an ancestor", PidText(getppid()), DeviceLock::Kind::kAncestor, "which started this run", false},
      {"another live process", PidText(live), DeviceLock::Kind::kHeld, "in use by process " + std::to_string(live),
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::TestEnv env;
    const std::string folder = env.dir();
    const std::string path = folder + "/LCK..ttyUSB0";
    if (c.before != "-") WriteFile(path, c.before);
    DeviceLock lock = TakeDeviceLock(folder, "/dev/ttyUSB0");
    EXPECT_EQ(lock.kind, c.kind);
    EXPECT_EQ(lock.path, path);
    ASSERT_FALSE(lock.notes.empty());
    EXPECT_NE(lock.notes.front().find(c.note), std::string::npos) << lock.notes.front();
    if (c.ours_after) {
      EXPECT_EQ(ReadFile(path), PidText(getpid()));
    } else {
      EXPECT_EQ(ReadFile(path), c.before) << "left alone";
    }
    if (c.kind == DeviceLock::Kind::kHeld) {
      EXPECT_EQ(lock.holder, live);
    }
    RemoveDeviceLock(path);
    EXPECT_EQ(testenv::FileExists(path), !c.ours_after) << "only this process's own lock is removed";
    EXPECT_EQ(testenv::FolderNames(folder).size(), c.ours_after ? 0u : 1u) << "no temporary file is left";
  }
  EndChild(live);
}

// A folder where no lock can be made: the device is used without one, and
// the note says why. A lock of another live process there still counts.
TEST(DeviceLockTest, AFolderThatCannotBeWritten) {
  testenv::TestEnv env;
  DeviceLock lock = TakeDeviceLock(env.dir() + "/missing", "/dev/ttyUSB0");
  EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
  EXPECT_EQ(lock.notes, std::vector<std::string>{env.dir() + "/missing: No such file or directory: the line is used "
                                                 "without a lock"});

  chmod(env.dir().c_str(), 0755);
  mkdir("locks", 0755);
  const pid_t gone = GonePid();
  const pid_t live = LiveChild();
  WriteFile("locks/LCK..ttyUSB1", PidText(live));
  WriteFile("locks/LCK..ttyUSB2", PidText(gone));
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    lock = TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB0");
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
    EXPECT_EQ(lock.err, EACCES);
    EXPECT_EQ(TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB1").kind, DeviceLock::Kind::kHeld);
    lock = TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB2");  // stale, but cannot be removed
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
  }
  EXPECT_EQ(ReadFile("locks/LCK..ttyUSB2"), PidText(gone));
  EndChild(live);
}

TEST(DeviceLockTest, AncestorsAreFollowedUpTheChain) {
  EXPECT_TRUE(IsAncestor(getppid()));
  EXPECT_FALSE(IsAncestor(getpid()));
  int status = 0;
  pid_t grandchild_check = fork();
  if (grandchild_check == 0) {
    pid_t parent = getppid();
    pid_t inner = fork();
    if (inner == 0) _exit(IsAncestor(parent) ? 0 : 1);  // the test process, two levels up
    int s = 0;
    waitpid(inner, &s, 0);
    _exit(WEXITSTATUS(s));
  }
  waitpid(grandchild_check, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

}  // namespace
}  // namespace vortane
