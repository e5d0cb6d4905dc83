// Test support: a stand-in for a DOS emulator that starts vortane. Like one,
// it is a process of its own that keeps the serial line open and reads it from
// a thread of its own all the while (taking whatever the modem says before the
// run can), and it starts the run as its child and waits for it. Like dosemu2,
// it may give the run a pseudo-terminal of its own as standard input, output
// and error, and read that terminal's master from another thread: only while
// it is not stopped, as a stopped process runs no thread. What it read,
// whether it still runs, and how the run ended are shared with the test.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <functional>
#include <string>
#include <thread>

#include "platform/child_test_support.h"

namespace vortane::testenv {

// The emulator's command name, as the trace names it.
constexpr const char* kEmulatorName = "standin-emu";

struct EmulatorState {
  std::atomic<int> run_pid{0};        // the run, once started
  std::atomic<int> run_ended{0};      // the emulator has waited for the run's end
  std::atomic<int> run_status{0};     // its wait status
  std::atomic<int64_t> bytes_read{0}; // read from the line in all
  std::atomic<int64_t> bytes_in_run{0};  // of those, read before the run was seen to end
  std::atomic<int64_t> alive_ms{0};   // the reader's last pass (WallMs)
  std::atomic<int> quit{0};
  // What the run wrote to the emulator's own terminal, the first kTermKept bytes.
  static constexpr size_t kTermKept = 1 << 20;
  std::atomic<int64_t> term_bytes{0};
  char term[kTermKept];

  std::string Terminal() const {
    return std::string(term, static_cast<size_t>(std::min<int64_t>(term_bytes, kTermKept)));
  }
};

struct EmulatorOptions {
  bool reads_line = true;     // reads the serial line all the while
  bool own_terminal = false;  // gives the run a pseudo-terminal of its own
};

class StandInEmulator {
 public:
  // Starts the emulator on the line at `line`; in the emulator's process,
  // `start_run` starts the run (vortane) with the given terminal (-1 for
  // none) as its standard streams, and returns its process id.
  StandInEmulator(const std::string& line, const std::function<pid_t(int terminal)>& start_run,
                  EmulatorOptions options = {}) {
    options_ = options;
    void* p = mmap(nullptr, sizeof(EmulatorState), PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) return;
    state_ = new (p) EmulatorState;
    pid_ = fork();
    if (pid_ == 0) Emulate(line, start_run);
  }
  ~StandInEmulator() {
    if (pid_ > 0) {
      state_->quit = 1;
      kill(pid_, SIGCONT);  // never left stopped by a failed test
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (state_) munmap(state_, sizeof(EmulatorState));
  }
  StandInEmulator(const StandInEmulator&) = delete;
  StandInEmulator& operator=(const StandInEmulator&) = delete;

  pid_t pid() const { return pid_; }
  EmulatorState& state() const { return *state_; }

 private:
  [[noreturn]] void Emulate(const std::string& line, const std::function<pid_t(int terminal)>& start_run) {
    prctl(PR_SET_NAME, kEmulatorName);
    int fd = open(line.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) _exit(120);
    // Raw, as an emulator's serial code has its line.
    termios t{};
    tcgetattr(fd, &t);
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
    EmulatorState* s = state_;
    int master = -1, slave = -1;
    if (options_.own_terminal) {
      master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
      char name[128];
      if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0)
        _exit(121);
      slave = open(name, O_RDWR | O_NOCTTY);
      if (slave < 0) _exit(121);
    }
    pid_t run = start_run(slave);
    if (slave >= 0) close(slave);
    s->run_pid = run;
    std::thread terminal([s, master] {
      while (master >= 0 && !s->quit) {
        pollfd p{master, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        char buf[4096];
        ssize_t n = read(master, buf, sizeof buf);
        if (n <= 0) continue;
        const int64_t at = s->term_bytes;
        if (at < static_cast<int64_t>(EmulatorState::kTermKept))
          memcpy(s->term + at, buf, std::min<size_t>(static_cast<size_t>(n), EmulatorState::kTermKept - at));
        s->term_bytes += n;
      }
    });
    const bool reads_line = options_.reads_line;
    std::thread reader([s, fd, reads_line] {
      while (!s->quit) {
        if (!reads_line) {
          usleep(10000);
          continue;
        }
        s->alive_ms = WallMs();
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0 || !(p.revents & POLLIN)) continue;
        char buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) continue;
        s->bytes_read += n;
        if (!s->run_ended) s->bytes_in_run += n;
      }
    });
    int status = 0;
    while (run > 0 && waitpid(run, &status, 0) < 0 && errno == EINTR) {
    }
    s->run_status = status;
    s->run_ended = 1;
    while (!s->quit) usleep(10000);
    reader.join();
    terminal.join();
    _exit(0);
  }

  EmulatorState* state_ = nullptr;
  pid_t pid_ = -1;
  EmulatorOptions options_;
};

}  // namespace vortane::testenv
