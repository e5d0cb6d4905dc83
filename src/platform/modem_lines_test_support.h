// Test support, included by tests only: the modem-control lines of a
// pseudo-terminal, which has none of its own. The library built from
// modem_lines_test_preload.cc, preloaded into the program under test, answers the
// modem-line requests for every pseudo-terminal the program opens from a small
// shared file that the test holds as well: the test's modem sets DCD, DSR and
// CTS there, and reads DTR and how often the program dropped it. A modem set to
// hang up on DTR drops the carrier when DTR goes down.
#pragma once

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <string>

namespace vortane::testenv {

// The environment variable that names the shared file for the library.
constexpr const char* kModemLinesVariable = "VORTANE_TEST_MODEM_LINES";

struct ModemLineState {
  std::atomic<int> lines;       // TIOCM_* bits
  std::atomic<int> dtr_drops;   // DTR on to off, by the program
  std::atomic<int> dtr_raises;  // DTR off to on, by the program
  std::atomic<int> hang_up_on_dtr;  // a DTR drop ends the carrier (AT&D2)
};

// The shared file, mapped. `Create` makes it with `lines` as the start state.
class ModemLines {
 public:
  ModemLines() = default;
  ~ModemLines() {
    if (state_) munmap(state_, sizeof(ModemLineState));
  }
  ModemLines(const ModemLines&) = delete;
  ModemLines& operator=(const ModemLines&) = delete;

  bool Create(const std::string& path, int lines) {
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ftruncate(fd, sizeof(ModemLineState)) == 0 && Map(fd);
    close(fd);
    if (!ok) return false;
    state_->lines = lines;
    state_->dtr_drops = 0;
    state_->dtr_raises = 0;
    state_->hang_up_on_dtr = 1;
    path_ = path;
    return true;
  }
  // Opens an existing file (the library's side).
  bool Attach(const std::string& path) {
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) return false;
    bool ok = Map(fd);
    close(fd);
    return ok;
  }
  ModemLineState* state() const { return state_; }
  const std::string& path() const { return path_; }

 private:
  bool Map(int fd) {
    void* p = mmap(nullptr, sizeof(ModemLineState), PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    if (p == MAP_FAILED) return false;
    state_ = static_cast<ModemLineState*>(p);
    return true;
  }
  ModemLineState* state_ = nullptr;
  std::string path_;
};

}  // namespace vortane::testenv
