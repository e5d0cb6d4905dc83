#include "platform/host_hold.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"
#include "platform/proc_info.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

// What the holder saw, sent to the test once it has held what it found.
struct HolderReport {
  int found = -1;      // processes HostsOnDevice named
  pid_t first = 0;     // the first of them
  int held = -1;       // processes HoldHosts stopped
  int guard_fds = -1;  // descriptors the guard has open (-1: no guard seen)
};

enum class Ending { kContinues, kKilled, kGuardGoneFirst };

struct Outcome {
  HolderReport report;
  pid_t host = 0;                 // the host the holder was started by
  bool host_stopped = false;      // the host was stopped while the holder held it
  int64_t host_back_ms = -1;      // from the holder's end (or its continuing) until the host ran again
  bool guard_ended = false;       // the guard was gone within a second of the continuing, and the holder lived on
};

bool ReadWithin(int fd, void* buf, size_t size, int ms) {
  pollfd p{fd, POLLIN, 0};
  return poll(&p, 1, ms) > 0 && read(fd, buf, size) == static_cast<ssize_t>(size);
}

// The guard, the only child of this (single-threaded) process.
pid_t GuardOfThisProcess() {
  std::string children;
  const std::string path = "/proc/self/task/" + std::to_string(getpid()) + "/children";
  if (!ReadSmallFile(path, 256, &children)) return 0;
  return static_cast<pid_t>(atoi(children.c_str()));
}

int OpenDescriptors(pid_t pid) {
  int n = 0;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator("/proc/" + std::to_string(pid) + "/fd", ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec))
    ++n;
  return ec ? -1 : n;
}

// The holder: it finds the hosts on the line, holds them, reports, waits for
// the test's word, then continues them or is killed.
[[noreturn]] void Holder(const std::string& line, Ending ending, int report_fd, int go_fd, int ready_fd) {
  char c = 0;
  if (ready_fd >= 0 && read(ready_fd, &c, 1) != 1) _exit(3);
  struct stat st{};
  if (stat(line.c_str(), &st) != 0) _exit(2);
  HolderReport r;
  const std::vector<HeldHost> hosts = HostsOnDevice(st.st_rdev);
  r.found = static_cast<int>(hosts.size());
  r.first = hosts.empty() ? 0 : hosts.front().pid;
  std::string failure;
  HostHold hold;
  r.held = static_cast<int>(HoldHosts(&hold, hosts, &failure).size());
  if (r.held > 0) {
    const pid_t guard = GuardOfThisProcess();
    // The guard closes what it inherited as soon as it runs.
    for (int i = 0; guard > 0 && i < 1000 && (r.guard_fds = OpenDescriptors(guard)) != 1; ++i) usleep(1000);
  }
  if (write(report_fd, &r, sizeof r) != sizeof r) _exit(4);
  if (read(go_fd, &c, 1) != 1) _exit(5);
  if (ending == Ending::kKilled) raise(SIGKILL);
  if (ending == Ending::kGuardGoneFirst) {
    const pid_t guard = GuardOfThisProcess();
    kill(guard, SIGKILL);
    waitpid(guard, nullptr, 0);
  }
  ContinueHosts(&hold);
  char ended = 0;
  for (int i = 0; i < 1000 && !ended; ++i) {
    int status = 0;
    if (waitpid(-1, &status, WNOHANG) != 0) ended = 1;  // it ended, or there is none left
    usleep(1000);
  }
  if (write(report_fd, &ended, 1) != 1) _exit(6);
  _exit(0);
}

// The test holds only the master side of the line; the host (a child) opens
// the line and starts the holder as its own child. With `other_user`, the
// host runs as another user than the holder.
Outcome HoldTheHost(Ending ending, bool other_user = false) {
  Outcome out;
  testenv::PtyPair pty;
  EXPECT_TRUE(pty.ok());
  close(pty.slave);
  pty.slave = -1;
  int report[2], go[2], ready[2];
  EXPECT_EQ(pipe(report), 0);
  EXPECT_EQ(pipe(go), 0);
  EXPECT_EQ(pipe(ready), 0);
  const pid_t host = fork();
  out.host = host;
  if (host == 0) {
    int fd = open(pty.slave_path.c_str(), O_RDWR | O_NOCTTY);
    if (fd < 0) _exit(2);
    pid_t holder = fork();
    if (holder == 0) Holder(pty.slave_path, ending, report[1], go[0], ready[0]);
    if (other_user && (setgid(testenv::kNobody) != 0 || setuid(testenv::kNobody) != 0)) _exit(3);
    if (write(ready[1], "r", 1) != 1) _exit(4);
    int status = 0;
    while (waitpid(holder, &status, 0) < 0 && errno == EINTR) {
    }
    _exit(0);
  }
  close(report[1]);
  close(go[0]);
  close(ready[0]);
  close(ready[1]);
  EXPECT_TRUE(ReadWithin(report[0], &out.report, sizeof out.report, 10000));
  out.host_stopped = IsStopped(host);
  const int64_t start = testenv::WallMs();
  EXPECT_EQ(write(go[1], "g", 1), 1);
  while (IsStopped(host) && testenv::WallMs() - start < 5000) usleep(1000);
  if (!IsStopped(host)) out.host_back_ms = testenv::WallMs() - start;
  if (ending != Ending::kKilled && out.report.held > 0) {
    char ended = 0;
    out.guard_ended = ReadWithin(report[0], &ended, 1, 5000) && ended;
  }
  int status = 0;
  if (out.host_back_ms < 0) kill(host, SIGCONT);
  waitpid(host, &status, 0);
  close(report[0]);
  close(go[1]);
  return out;
}

// The host that started the holder and has the line open is found and
// stopped; a guard with nothing but its pipe open stands by. Continued by the
// holder, the host runs again and the guard ends.
TEST(HostHoldTest, HeldThenContinued) {
  Outcome o = HoldTheHost(Ending::kContinues);
  EXPECT_EQ(o.report.found, 1) << "the test holds no side of the line the host uses";
  EXPECT_EQ(o.report.held, 1);
  EXPECT_EQ(o.report.first, o.host);
  EXPECT_TRUE(o.host_stopped);
  EXPECT_EQ(o.report.guard_fds, 1) << "the guard keeps only its pipe";
  EXPECT_GE(o.host_back_ms, 0);
  EXPECT_LT(o.host_back_ms, 1000);
  EXPECT_TRUE(o.guard_ended);
}

// A holder killed outright: the guard continues the host.
TEST(HostHoldTest, TheGuardContinuesTheHostOfAKilledHolder) {
  Outcome o = HoldTheHost(Ending::kKilled);
  EXPECT_EQ(o.report.held, 1);
  EXPECT_TRUE(o.host_stopped);
  EXPECT_GE(o.host_back_ms, 0) << "the host was left stopped";
  EXPECT_LT(o.host_back_ms, 1000);
}

// A guard that someone killed does not take the holder with it when the
// holder lets the hosts go (no SIGPIPE).
TEST(HostHoldTest, AGuardGoneFirstDoesNotEndTheHolder) {
  Outcome o = HoldTheHost(Ending::kGuardGoneFirst);
  EXPECT_EQ(o.report.held, 1);
  EXPECT_GE(o.host_back_ms, 0);
  EXPECT_TRUE(o.guard_ended) << "the holder did not live to report";
}

// A host of another user is never held (only root can show it).
TEST(HostHoldTest, AHostOfAnotherUserIsLeftAlone) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run the host as another user";
  Outcome o = HoldTheHost(Ending::kContinues, true);
  EXPECT_EQ(o.report.found, 0);
  EXPECT_EQ(o.report.held, 0);
  EXPECT_FALSE(o.host_stopped);
}

TEST(HostHoldTest, NothingHeldWithoutHosts) {
  std::string failure = "x";
  HostHold hold;
  EXPECT_TRUE(HoldHosts(&hold, {}, &failure).empty());
  EXPECT_EQ(failure, "");
  EXPECT_FALSE(HostsHeld(hold));
  EXPECT_TRUE(ContinueHosts(&hold).empty());
  EXPECT_EQ(DescribeHost({1234, "dosemu2.bin"}), "process 1234 (dosemu2.bin)");
  EXPECT_EQ(DescribeHost({1234, ""}), "process 1234");
}

}  // namespace
}  // namespace vortane
