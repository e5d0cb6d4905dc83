#include "platform/device_lock.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <set>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"

namespace vortane {
namespace {

using testenv::EndChild;
using testenv::GonePid;
using testenv::LiveChild;
using testenv::ReadFile;
using testenv::WriteFile;

std::string PidText(pid_t pid) {
  char buf[16];
  snprintf(buf, sizeof buf, "%10d\n", static_cast<int>(pid));
  return buf;
}

TEST(DeviceLockTest, LockFileNames) {
  EXPECT_EQ(LockFileName("/dev/ttyUSB0"), "LCK..ttyUSB0");
  EXPECT_EQ(LockFileName("/dev/pts/3"), "LCK..pts_3");
  EXPECT_EQ(LockFileName("/dev/serial/by-id/usb-modem"), "LCK..serial_by-id_usb-modem");
  EXPECT_EQ(LockFileName("/srv/tty9"), "LCK..srv_tty9");
}

std::string Padded(pid_t pid, const char* format) {
  char buf[64];
  snprintf(buf, sizeof buf, format, static_cast<int>(pid));
  return buf;
}

std::string Binary(pid_t pid) {
  const int32_t id = pid;
  return std::string(reinterpret_cast<const char*>(&id), sizeof id);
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
      {"stale", PidText(gone), DeviceLock::Kind::kTaken, "(process " + std::to_string(gone) + " is gone) removed", true},
      {"no process id", "garbage\n", DeviceLock::Kind::kTaken, "(no process id)", true},
      {"empty", "", DeviceLock::Kind::kTaken, "(no process id)", true},
      {"the old binary form, stale", Binary(gone), DeviceLock::Kind::kTaken,
       "(process " + std::to_string(gone) + " is gone)", true},
      {"the old binary form, live", Binary(live), DeviceLock::Kind::kHeld, "in use by process " + std::to_string(live),
       false},
      {"an ancestor", PidText(getppid()), DeviceLock::Kind::kAncestor, "which started this run", false},
      {"another live process", PidText(live), DeviceLock::Kind::kHeld, "in use by process " + std::to_string(live),
       false},
      // Other programs' forms: whatever follows the id, the id counts.
      {"a live process, then its name", PidText(live) + "mgetty\n", DeviceLock::Kind::kHeld,
       "in use by process " + std::to_string(live), false},
      {"a live process, eleven digits", Padded(live, "%011d\n"), DeviceLock::Kind::kHeld,
       "in use by process " + std::to_string(live), false},
      {"a live process, program and user", Padded(live, "%d modem root\n"), DeviceLock::Kind::kHeld,
       "in use by process " + std::to_string(live), false},
      {"a gone process, then its name", PidText(gone) + "mgetty\n", DeviceLock::Kind::kTaken,
       "(process " + std::to_string(gone) + " is gone)", true},
      {"digits beyond any process id", "99999999999999999999\n", DeviceLock::Kind::kTaken, "(no process id)", true},
      {"a name before the id", "mgetty " + PidText(live), DeviceLock::Kind::kTaken, "(no process id)", true},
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
    EXPECT_EQ(lock.stale.empty(), c.before == "-" || !c.ours_after) << "the check of the port says so: " << lock.stale;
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

// Anything but a regular file in the lock's place is in doubt: nothing is
// opened through it, nothing is removed, and the reason names the file. A
// link to a device must never be opened (that could raise and drop the
// device's DTR, or make it the controlling terminal).
TEST(DeviceLockTest, AnythingButALockFileInItsPlaceIsInDoubt) {
  const pid_t live = LiveChild();
  struct Case {
    const char* what;
    std::function<void(const std::string& path)> plant;
    std::string doubt;  // after the path
  };
  const Case cases[] = {
      {"a dangling link", [](const std::string& p) { ASSERT_EQ(symlink("/nonexistent", p.c_str()), 0); },
       " is a symbolic link, not a lock file"},
      {"a link to a live lock", [&](const std::string& p) {
         WriteFile("elsewhere", PidText(live));
         ASSERT_EQ(symlink("elsewhere", p.c_str()), 0);
       }, " is a symbolic link, not a lock file"},
      {"a link to a terminal", [](const std::string& p) { ASSERT_EQ(symlink("/dev/tty", p.c_str()), 0); },
       " is a symbolic link, not a lock file"},
      {"a named pipe", [](const std::string& p) { ASSERT_EQ(mkfifo(p.c_str(), 0644), 0); },
       " is a named pipe, not a lock file"},
      {"a directory", [](const std::string& p) { ASSERT_EQ(mkdir(p.c_str(), 0755), 0); },
       " is a directory, not a lock file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::TestEnv env;
    const std::string path = env.dir() + "/LCK..ttyUSB0";
    c.plant(path);
    const auto before = testenv::FolderNames(env.dir());
    DeviceLock lock = TakeDeviceLock(env.dir(), "/dev/ttyUSB0");
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kInDoubt);
    EXPECT_EQ(lock.doubt, path + c.doubt);
    EXPECT_EQ(LockRefusal(lock), lock.doubt);
    EXPECT_EQ(lock.notes, std::vector<std::string>{lock.doubt});
    RemoveDeviceLock(path);
    EXPECT_EQ(testenv::FolderNames(env.dir()), before) << "nothing made, nothing removed";
  }
  EndChild(live);
}

// A folder where no lock can be made: the device is used without one, and
// the note says why. A lock of another live process there still counts, and
// a stale one that cannot be removed is never ignored.
TEST(DeviceLockTest, AFolderThatCannotBeWritten) {
  testenv::TestEnv env;
  DeviceLock lock = TakeDeviceLock(env.dir() + "/missing", "/dev/ttyUSB0");
  EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
  EXPECT_EQ(lock.notes, std::vector<std::string>{env.dir() + "/missing: No such file or directory: the line is used "
                                                 "without a lock"});
  EXPECT_EQ(NoLockWarning(lock),
            "no lock can be made in " + env.dir() + "/missing (No such file or directory): the line is used without one");

  chmod(env.dir().c_str(), 0755);
  mkdir("locks", 0755);
  const pid_t gone = GonePid();
  const pid_t live = LiveChild();
  WriteFile("locks/LCK..ttyUSB1", PidText(live));
  WriteFile("locks/LCK..ttyUSB2", PidText(gone));
  mkdir("shut", 0700);
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    lock = TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB0");
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
    EXPECT_EQ(lock.err, EACCES);
    EXPECT_EQ(TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB1").kind, DeviceLock::Kind::kHeld);
    lock = TakeDeviceLock(env.dir() + "/locks", "/dev/ttyUSB2");
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kInDoubt);
    EXPECT_EQ(lock.doubt, "stale lock " + env.dir() + "/locks/LCK..ttyUSB2 (process " + std::to_string(gone) +
                              " is gone) cannot be removed: Permission denied; remove it by hand: rm " + env.dir() +
                              "/locks/LCK..ttyUSB2");
    EXPECT_EQ(NoLockWarning(lock), "");
    lock = TakeDeviceLock(env.dir() + "/shut", "/dev/ttyUSB0");  // not even searchable
    EXPECT_EQ(lock.kind, DeviceLock::Kind::kNone);
    EXPECT_EQ(lock.err, EACCES);
  }
  EXPECT_EQ(ReadFile("locks/LCK..ttyUSB2"), PidText(gone));
  EndChild(live);
}

// A lock folder every user may write, with the sticky bit, as /var/lock is:
// another user's lock cannot be removed by this one, so a stale or garbage
// lock of theirs keeps the line in doubt instead of being passed over, and
// one that cannot even be read does too.
TEST(DeviceLockTest, AnotherUsersLockInASharedFolder) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's lock";
  testenv::TestEnv env;
  chmod(env.dir().c_str(), 0755);
  mkdir("locks", 01777);
  chmod("locks", 01777);
  const pid_t gone = GonePid();
  const pid_t live = LiveChild();
  const std::string folder = env.dir() + "/locks";
  struct Case {
    const char* device;
    std::string text;
    mode_t mode;
    DeviceLock::Kind kind;
    std::string why;  // the doubt, after the lock's path; "PATH" stands for it
  };
  const Case cases[] = {
      {"ttyS0", PidText(gone), 0644, DeviceLock::Kind::kInDoubt,
       " (process " + std::to_string(gone) +
           " is gone) cannot be removed: Operation not permitted; remove it by hand: rm PATH"},
      {"ttyS1", "junk\n", 0644, DeviceLock::Kind::kInDoubt,
       " (no process id) cannot be removed: Operation not permitted; remove it by hand: rm PATH"},
      {"ttyS2", PidText(live), 0600, DeviceLock::Kind::kInDoubt, " cannot be read: Permission denied"},
      {"ttyS3", PidText(live), 0644, DeviceLock::Kind::kHeld, ""},
  };
  for (const Case& c : cases) {
    const std::string path = folder + "/LCK.." + c.device;
    WriteFile(path, c.text);
    chmod(path.c_str(), c.mode);
  }
  {
    testenv::Unprivileged as_nobody;
    ASSERT_TRUE(as_nobody.ok());
    for (const Case& c : cases) {
      SCOPED_TRACE(c.device);
      const std::string path = folder + "/LCK.." + c.device;
      DeviceLock lock = TakeDeviceLock(folder, std::string("/dev/") + c.device);
      EXPECT_EQ(lock.kind, c.kind);
      if (c.kind == DeviceLock::Kind::kInDoubt) {
        const std::string what = c.mode == 0600 ? "lock " : "stale lock ";
        std::string why = c.why;
        if (why.ends_with("PATH")) why.replace(why.size() - 4, 4, path);
        EXPECT_EQ(lock.doubt, what + path + why);
      }
    }
    EXPECT_EQ(testenv::FolderNames(folder).size(), std::size(cases)) << "no temporary file is left";
  }
  for (const Case& c : cases) EXPECT_EQ(ReadFile(folder + "/LCK.." + c.device), c.text);
  EndChild(live);
}

// Two runs that find the same stale lock: the first is held up right after it
// judged the lock stale, and meanwhile the lock changes. Whatever happened,
// it never removes a lock another run has taken, and two runs never both hold
// the line.
TEST(DeviceLockTest, AStaleLockIsTakenOverByOneRunOnly) {
  struct Case {
    const char* what;
    // What happens while the first run is held up; a run that takes the lock
    // then stays alive, and its id is returned.
    std::function<pid_t(const std::string& folder, const std::string& path)> meanwhile;
    DeviceLock::Kind first;  // what the first run makes of it
  };
  const Case cases[] = {
      {"another run takes it over",
       [](const std::string& folder, const std::string&) {
         int report[2];
         if (pipe(report) != 0) return pid_t{0};
         pid_t other = fork();
         if (other == 0) {
           char kind = static_cast<char>(TakeDeviceLock(folder, "/dev/ttyUSB0").kind);
           (void)!write(report[1], &kind, 1);
           pause();
           _exit(0);
         }
         char kind = 0;
         (void)!read(report[0], &kind, 1);
         close(report[0]);
         close(report[1]);
         EXPECT_EQ(kind, static_cast<char>(DeviceLock::Kind::kTaken)) << "the other run";
         return other;
       },
       DeviceLock::Kind::kHeld},
      {"it is removed", [](const std::string&, const std::string& path) { unlink(path.c_str()); return pid_t{0}; },
       DeviceLock::Kind::kTaken},
      {"a link takes its place",
       [](const std::string&, const std::string& path) {
         unlink(path.c_str());
         EXPECT_EQ(symlink("/nonexistent", path.c_str()), 0);
         return pid_t{0};
       },
       DeviceLock::Kind::kInDoubt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    testenv::TestEnv env;
    const std::string path = env.dir() + "/LCK..ttyUSB0";
    WriteFile(path, PidText(GonePid()));
    int at_pause[2], go[2], result[2];
    ASSERT_EQ(pipe(at_pause), 0);
    ASSERT_EQ(pipe(go), 0);
    ASSERT_EQ(pipe(result), 0);
    pid_t first = fork();
    if (first == 0) {
      static int s_at_pause, s_go;
      s_at_pause = at_pause[1];
      s_go = go[0];
      const auto at_stale_lock = [] {
        char c = 1;
        (void)!write(s_at_pause, &c, 1);
        (void)!read(s_go, &c, 1);
      };
      char kind = static_cast<char>(TakeDeviceLock(env.dir(), "/dev/ttyUSB0", at_stale_lock).kind);
      (void)!write(result[1], &kind, 1);
      pause();
      _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(at_pause[0], &byte, 1), 1) << "the first run reached the stale lock";
    const pid_t other = c.meanwhile(env.dir(), path);
    ASSERT_EQ(write(go[1], &byte, 1), 1);
    char kind = -1;
    ASSERT_EQ(read(result[0], &kind, 1), 1);
    EXPECT_EQ(kind, static_cast<char>(c.first));
    if (other) {
      EXPECT_EQ(ReadFile(path), PidText(other)) << "the other run's lock is in place";
    } else if (c.first == DeviceLock::Kind::kTaken) {
      EXPECT_EQ(ReadFile(path), PidText(first));
    }
    EndChild(first);
    if (other) EndChild(other);
    for (int fd : {at_pause[0], at_pause[1], go[0], go[1], result[0], result[1]}) close(fd);
    std::set<std::string> left = testenv::FolderNames(env.dir());
    EXPECT_EQ(left, std::set<std::string>{"LCK..ttyUSB0"}) << "no temporary file is left";
  }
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
