// Stopping the host's processes for the run, the guard, and continuing them.
#include "platform/host_hold.h"

#include <fcntl.h>
#include <signal.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/process.h"
#include "platform/proc_info.h"

namespace vortane {
namespace {

// A stop takes effect a moment after it is sent; the run starts on the line
// only once the host is seen stopped, or after this long.
constexpr int kStopSeenMs = 200;

bool MayHold(pid_t pid) {
  if (pid <= 1) return false;
  uid_t real = 0, effective = 0;
  if (!UsersOf(pid, &real, &effective)) return false;
  return real == getuid() && effective == getuid() && !IsStopped(pid);
}

// The guard: it waits on the pipe whose write end only the run holds. A byte
// means the run continued the hosts itself; the end of the pipe without one
// means the run died, and the guard continues them.
[[noreturn]] void Guard(int read_fd, const std::vector<pid_t>& pids) {
  // Out of the run's process group and session: whatever is sent to the
  // group (Ctrl-C, a hang-up, a kill of the whole group, SIGKILL included) is
  // the run's, and the guard must outlive it.
  setsid();
  // And deaf to every signal that can be ignored. (A fault of its own still
  // ends it: the system does not let a fault's signal be ignored.)
  for (int signo = 1; signo < NSIG; ++signo)
    if (signo != SIGKILL && signo != SIGSTOP) signal(signo, SIG_IGN);
  // Nothing of the run stays open here: not the log, the trace, the terminal
  // or the pipes of whoever started the run.
  if (read_fd > 0) close_range(0, static_cast<unsigned>(read_fd - 1), 0);
  close_range(static_cast<unsigned>(read_fd + 1), ~0U, 0);
  char c = 0;
  ssize_t n;
  do {
    n = read(read_fd, &c, 1);
  } while (n < 0 && errno == EINTR);
  if (n != 1)
    for (pid_t pid : pids) kill(pid, SIGCONT);
  _exit(0);
}

bool StartGuard(HostHold* hold, const std::vector<pid_t>& pids, std::string* failure) {
  int p[2];
  if (pipe2(p, O_CLOEXEC) != 0) {
    *failure = std::string("no guard process: ") + strerror(errno);
    return false;
  }
  pid_t child = fork();
  if (child < 0) {
    *failure = std::string("no guard process: ") + strerror(errno);
    close(p[0]);
    close(p[1]);
    return false;
  }
  if (child == 0) Guard(p[0], pids);
  close(p[0]);
  hold->guard_fd = p[1];
  hold->guard = child;
  return true;
}

void WaitStopped(pid_t pid) {
  for (int ms = 0; ms < kStopSeenMs && !IsStopped(pid); ++ms) {
    timespec ts{0, 1000000};
    nanosleep(&ts, nullptr);
  }
}

void ContinueAtEnd(void* hold) { ContinueHosts(static_cast<HostHold*>(hold)); }

}  // namespace

std::string DescribeHost(const HeldHost& host) {
  std::string text = "process " + std::to_string(host.pid);
  if (!host.name.empty()) text += " (" + host.name + ")";
  return text;
}

std::vector<HeldHost> HostsOnDevice(dev_t device) {
  std::vector<HeldHost> hosts;
  for (pid_t p : Ancestors()) {
    if (MayHold(p) && HasDeviceOpen(p, device)) hosts.push_back(HeldHost{p, CommandName(p)});
  }
  return hosts;
}

HostHold::~HostHold() { ContinueHosts(this); }

std::vector<HeldHost> HoldHosts(HostHold* hold, const std::vector<HeldHost>& hosts, std::string* failure) {
  failure->clear();
  if (hosts.empty() || !hold->held.empty()) return hold->held;
  std::vector<pid_t> pids;
  for (const HeldHost& h : hosts) pids.push_back(h.pid);
  if (!StartGuard(hold, pids, failure)) return {};
  AddRestoreHook(ContinueAtEnd, hold);
  for (const HeldHost& h : hosts) {
    if (kill(h.pid, SIGSTOP) != 0) continue;
    hold->held.push_back(h);
  }
  for (const HeldHost& h : hold->held) WaitStopped(h.pid);
  return hold->held;
}

bool HostsHeld(const HostHold& hold) { return !hold.held.empty(); }

pid_t GuardProcess(const HostHold& hold) { return hold.held.empty() ? 0 : hold.guard; }

std::vector<HeldHost> ContinueHosts(HostHold* hold) {
  RemoveRestoreHook(ContinueAtEnd, hold);
  std::vector<HeldHost> held;
  held.swap(hold->held);
  for (const HeldHost& h : held) kill(h.pid, SIGCONT);
  // The guard's end is no news from here on.
  if (hold->guard != 0) WatchChild(0, nullptr, nullptr);
  hold->guard = 0;
  if (hold->guard_fd >= 0) {
    // The hosts run again: the guard is told so, and ends. A guard that is
    // gone already (killed by someone) must not end this process with
    // SIGPIPE on the way out.
    sigset_t pipe_signal, old;
    sigemptyset(&pipe_signal);
    sigaddset(&pipe_signal, SIGPIPE);
    sigprocmask(SIG_BLOCK, &pipe_signal, &old);
    char done = 'c';
    while (write(hold->guard_fd, &done, 1) < 0 && errno == EINTR) {
    }
    timespec now{0, 0};
    while (sigtimedwait(&pipe_signal, nullptr, &now) > 0) {
    }
    sigprocmask(SIG_SETMASK, &old, nullptr);
    close(hold->guard_fd);
    hold->guard_fd = -1;
  }
  return held;
}

}  // namespace vortane
