// Test support: a built program (vortane, vortsim, vortcfg) started as a
// child process that the test can wait for, stop with a signal or kill at any
// moment, in a folder of its own, with its standard streams on files or on a
// terminal, and, for a test run by root, as an ordinary user so that file
// permissions hold.
#pragma once

#include <poll.h>

#include <fcntl.h>
#include <grp.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vortane::testenv {

// The user a child of root runs as when it must not bypass permissions.
constexpr uid_t kNobody = 65534;

struct ChildOptions {
  std::string dir;                  // working directory; empty: the test's own
  std::string input = "/dev/null";  // standard input, unless input_fd is given
  std::string output = "/dev/null"; // standard output (created or truncated), unless output_fd is given
  std::string errors = "/dev/null"; // standard error (created or truncated)
  int input_fd = -1;                // a descriptor to use as standard input (a terminal)
  int output_fd = -1;               // a descriptor to use as standard output
  int errors_fd = -1;               // a descriptor to use as standard error
  bool new_group = false;           // the child starts a process group of its own
  int barrier_fd = -1;              // the child starts once it has read a byte from this (a pipe)
  std::string terminal = "";        // the child leads a session of its own with this terminal as its
                                    // controlling terminal (before its streams are opened: /dev/tty is it)
  bool drop_root = false;           // a child of root runs as nobody
  bool no_core_file = false;        // a signal that dumps core leaves no file (SIGQUIT)
  long file_size_limit = 0;         // > 0: no file grows past this many bytes (a full disk; EFBIG)
  bool new_session = false;         // the child leads a session of its own, without a terminal (a getty)
};

inline int64_t WallMs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000 + ts.tv_nsec / 1000000;
}

inline int64_t WallUs() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return int64_t{ts.tv_sec} * 1000000 + ts.tv_nsec / 1000;
}

// Sleeps until the monotonic clock reads `at_us` (WallUs); returns at once when
// that moment has passed.
inline void SleepUntilUs(int64_t at_us) {
  timespec at{static_cast<time_t>(at_us / 1000000), static_cast<long>(at_us % 1000000 * 1000)};
  while (clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &at, nullptr) == EINTR) {
  }
}

// Starts `binary` with `args` (argv[0] is the binary's own name). -1 when the
// process cannot be made. Between fork and exec the child only makes system
// calls, so this may be used from several threads at once.
inline pid_t StartChild(const std::string& binary, const std::vector<std::string>& args,
                        const ChildOptions& opt = {}) {
  std::vector<std::string> all = args;
  all.insert(all.begin(), std::filesystem::path(binary).filename().string());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* dir = opt.dir.empty() ? nullptr : opt.dir.c_str();
  pid_t pid = fork();
  if (pid != 0) return pid;
  // The child.
  if (opt.barrier_fd >= 0) {
    char c;
    while (read(opt.barrier_fd, &c, 1) < 0 && errno == EINTR) {
    }
  }
  if (opt.new_group && setpgid(0, 0) != 0) _exit(127);
  if (dir && chdir(dir) != 0) _exit(127);
  if (!opt.terminal.empty()) {
    const int t = setsid() < 0 ? -1 : open(opt.terminal.c_str(), O_RDWR | O_NOCTTY);
    if (t < 0 || ioctl(t, TIOCSCTTY, 0) != 0) _exit(127);
    close(t);
  } else if (opt.new_session && setsid() < 0) {
    _exit(127);
  }
  int in = opt.input_fd >= 0 ? opt.input_fd : open(opt.input.c_str(), O_RDONLY);
  int out = opt.output_fd >= 0 ? opt.output_fd : open(opt.output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  int err = opt.errors_fd >= 0 ? opt.errors_fd : open(opt.errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (in < 0 || out < 0 || err < 0) _exit(127);
  dup2(in, 0);
  dup2(out, 1);
  dup2(err, 2);
  if (opt.no_core_file) {
    rlimit none{0, 0};
    setrlimit(RLIMIT_CORE, &none);
  }
  if (opt.file_size_limit > 0) {
    signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails instead of ending the process
    rlimit size{static_cast<rlim_t>(opt.file_size_limit), static_cast<rlim_t>(opt.file_size_limit)};
    setrlimit(RLIMIT_FSIZE, &size);
  }
  if (opt.drop_root && geteuid() == 0) {
    if (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0) _exit(126);
  }
  execv(binary.c_str(), argv.data());
  _exit(127);
}

// While it lives, a test run by root acts as nobody (its effective user and
// group), so that file permissions hold in the test process itself; for any
// other user it does nothing. The folders the test works in must be reachable
// for nobody.
class Unprivileged {
 public:
  // With `now` false it does nothing (a table of cases, some run as root).
  explicit Unprivileged(bool now = true) {
    now_ = now;
    if (!now || geteuid() != 0) return;
    switched_ = setegid(kNobody) == 0 && seteuid(kNobody) == 0;
  }
  ~Unprivileged() {
    if (!switched_) return;
    if (seteuid(0) != 0 || setegid(0) != 0) _exit(126);  // never go on as the wrong user
  }
  Unprivileged(const Unprivileged&) = delete;
  Unprivileged& operator=(const Unprivileged&) = delete;
  // Permissions hold now.
  bool ok() const { return switched_ || geteuid() != 0 || !now_; }

 private:
  bool switched_ = false;
  bool now_ = true;
};

// Appends what `fd` has now, or gets within `wait_ms` after each read (a
// pseudo-terminal hands on what a program wrote a moment later).
inline void ReadAvailable(int fd, std::string* out, int wait_ms = 0) {
  pollfd p{fd, POLLIN, 0};
  char buf[4096];
  while (poll(&p, 1, wait_ms) > 0 && (p.revents & POLLIN)) {
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return;
    out->append(buf, static_cast<size_t>(n));
  }
}

struct ChildEnd {
  bool ended = false;      // false: still running at the deadline, then killed
  int exit_code = -1;      // when it exited
  int signal = 0;          // when a signal ended it
};

// Waits up to `timeout_ms` for the child. `each_pass` (if given) runs between
// the looks at the child, to read a terminal or to act at a moment; it does the
// waiting between passes itself (a poll of a few milliseconds). A child still
// running at the deadline is killed.
inline ChildEnd WaitChild(pid_t pid, int timeout_ms, const std::function<void()>& each_pass = nullptr) {
  ChildEnd end;
  int status = 0;
  const int64_t deadline = WallMs() + timeout_ms;
  for (;;) {
    if (each_pass) each_pass();
    pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) break;
    if (r < 0) return end;
    if (WallMs() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return end;
    }
    if (!each_pass) usleep(500);
  }
  end.ended = true;
  if (WIFEXITED(status)) end.exit_code = WEXITSTATUS(status);
  if (WIFSIGNALED(status)) end.signal = WTERMSIG(status);
  return end;
}

// The id of a process that has ended, and a child that lives until EndChild.
inline pid_t GonePid() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  waitpid(pid, nullptr, 0);
  return pid;
}

inline pid_t LiveChild() {
  pid_t pid = fork();
  if (pid == 0) {
    pause();
    _exit(0);
  }
  return pid;
}

inline void EndChild(pid_t pid) {
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
}

}  // namespace vortane::testenv
