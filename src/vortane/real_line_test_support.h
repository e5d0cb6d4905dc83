// Test support: the built vortane on a serial line with modem-control lines,
// in real time. A pseudo-terminal gets DCD, DSR, CTS and DTR from the test
// library preloaded into the program (platform/modem_lines_test_support.h); the test plays
// the modem (OK to commands, the dial results, the carrier) and the caller
// behind it on the master side. The modem hangs up when DTR drops, as a modem
// set to AT&D2 does.
#pragma once

#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "console/console_test_support.h"
#include "platform/modem_lines_test_support.h"
#include "platform/child_test_support.h"
#include "platform/pty_test_support.h"
#include "sim/demo_records.h"

namespace vortane::testenv {

// The answer to one dial command.
struct Dial {
  int after_ms = 500;
  std::string result;    // "BUSY", "CONNECT 2400"
  bool carrier = false;  // the carrier comes with the result
};

// What the caller does when the program's text, since the carrier came up,
// ends with `text`.
struct Reply {
  std::string text;
  std::string send;
  int after_ms = 200;
  bool drop_carrier = false;  // the caller hangs up after typing `send`
  bool every = false;
};

// The modem and the caller, on the master side of the line. It keeps three
// of a modem's settings from the commands it gets: Q1 (no result codes, as a
// getty's quiet set-up asks) and Q0, S0=n (answer on the n-th ring), and Z
// (both back to their defaults: results on, no answering). ATA answers a
// call that rang, as a getty that answers for itself asks.
class TestModem {
 public:
  TestModem(int fd, ModemLineState* lines) : fd_(fd), lines_(lines) {}
  std::vector<Dial> dials;
  std::vector<Reply> replies;
  // While set, nothing the program sends is read: a line that takes nothing.
  bool deaf = false;
  // Called at every step, before anything else.
  std::function<void()> on_step;

  // Reads what the program sent and acts on it; returns within about 10 ms.
  void Step() {
    if (on_step) on_step();
    pollfd p{fd_, POLLIN, 0};
    if (deaf) {
      usleep(10000);
    } else if (poll(&p, 1, 10) > 0 && (p.revents & POLLIN)) {
      char buf[4096];
      ssize_t n = read(fd_, buf, sizeof buf);
      for (ssize_t i = 0; i < n; ++i) Hear(buf[i]);
    }
    const int64_t now = WallMs();
    while (!due_.empty() && due_.front().at <= now) {
      Due d = due_.front();
      due_.pop_front();
      if (!d.text.empty()) Write(d.text);
      if (d.carrier_on) Carrier(true);
      if (d.carrier_off) Carrier(false);
    }
  }
  const std::string& heard() const { return all_; }
  std::vector<std::string> dial_commands() const { return dial_commands_; }

  // A call comes in: RING, and where the modem answers calls (S0 above 0) the
  // carrier after `answer_ms` with `result`. A quiet modem says neither.
  void Ring(int answer_ms = 1000, const std::string& result = "CONNECT 2400") {
    if (!quiet_) Write("\r\nRING\r\n");
    rang_ = true;
    answer_ms_ = answer_ms;
    answer_result_ = result;
    if (answer_rings_ > 0) Answer();
  }
  bool quiet() const { return quiet_; }

 private:
  struct Due {
    int64_t at;
    std::string text;
    bool carrier_on = false;
    bool carrier_off = false;
  };
  bool Online() const { return (lines_->lines.load() & TIOCM_CAR) != 0; }
  void Carrier(bool on) {
    if (on) {
      lines_->lines |= TIOCM_CAR;
      online_text_.clear();
    } else {
      lines_->lines &= ~TIOCM_CAR;
    }
  }
  void Later(int ms, Due d) {
    d.at = WallMs() + ms;
    auto it = due_.begin();
    while (it != due_.end() && it->at <= d.at) ++it;
    due_.insert(it, d);
  }
  void Write(const std::string& text) { (void)!write(fd_, text.data(), text.size()); }
  void Hear(char c) {
    all_ += c;
    if (Online()) {
      online_text_ += c;
      for (Reply& r : replies) {
        if (r.text.empty() || !online_text_.ends_with(r.text)) continue;
        Later(r.after_ms, Due{0, r.send, false, false});
        if (r.drop_carrier) Later(r.after_ms + 300, Due{0, "", false, true});
        if (!r.every) r.text.clear();
        break;
      }
      return;
    }
    if (c != '\r') {
      command_ += c;
      return;
    }
    // Strict, as a modem that keeps every byte before the CR: a control
    // character in a command line is an error.
    std::string line;
    line.swap(command_);
    const size_t at = line.find_first_not_of("\n\t ");
    if (at == std::string::npos || line.size() - at < 2 || toupper(line[at]) != 'A' || toupper(line[at + 1]) != 'T') {
      return;
    }
    if (std::any_of(line.begin(), line.end(), [](char b) { return static_cast<unsigned char>(b) < 0x20; })) {
      Later(50, Due{0, "ERROR\r\n"});
      return;
    }
    if (line.size() > 2 && toupper(line[2]) == 'D') {
      dial_commands_.push_back(line);
      if (next_dial_ >= dials.size()) return;  // silence
      const Dial& d = dials[next_dial_++];
      Later(d.after_ms, Due{0, quiet_ ? "" : "\r\n" + d.result + "\r\n", d.carrier, false});
      return;
    }
    if (rang_ && line.size() - at == 3 && toupper(line[at + 2]) == 'A') {
      Answer();
      return;
    }
    Keep(line.substr(at + 2));
    if (!quiet_) Later(50, Due{0, "OK\r\n"});
  }
  void Answer() {
    rang_ = false;
    Later(answer_ms_, Due{0, quiet_ ? "" : "\r\n" + answer_result_ + "\r\n", true, false});
  }
  // The settings of a command line after its AT.
  void Keep(const std::string& commands) {
    for (size_t i = 0; i < commands.size(); ++i) {
      const char c = static_cast<char>(toupper(commands[i]));
      const char next = i + 1 < commands.size() ? commands[i + 1] : '\0';
      if (c == 'Z') {
        quiet_ = false;
        answer_rings_ = 0;
      } else if (c == 'Q' && (next == '0' || next == '1')) {
        quiet_ = next == '1';
      } else if (c == 'S' && commands.compare(i + 1, 2, "0=") == 0) {
        answer_rings_ = atoi(commands.c_str() + i + 3);
      }
    }
  }

  int fd_;
  ModemLineState* lines_;
  std::string all_, command_, online_text_;
  std::deque<Due> due_;
  std::vector<std::string> dial_commands_;
  size_t next_dial_ = 0;
  bool quiet_ = false;
  int answer_rings_ = 0;
  bool rang_ = false;  // a call rang and has not been answered
  int answer_ms_ = 1000;
  std::string answer_result_;
};

constexpr int kStartLines = TIOCM_DTR | TIOCM_RTS | TIOCM_DSR | TIOCM_CTS;

// A BBS folder (the demo's files and records) with com1 on a pseudo-terminal
// that has modem lines.
class RealLine {
 public:
  explicit RealLine(bool carrier) {
    chmod(env_.dir().c_str(), 0755);
    for (const auto& e : std::filesystem::directory_iterator(std::filesystem::path(VORTANE_SOURCE_DIR) / "demo")) {
      if (e.path().filename() != "story.scn") std::filesystem::copy_file(e.path(), e.path().filename());
    }
    std::string error;
    EXPECT_TRUE(WriteDemoRecords(".", &error)) << error;
    EXPECT_TRUE(pty_.ok());
    EXPECT_EQ(symlink(pty_.slave_path.c_str(), "com1"), 0);
    EXPECT_TRUE(lines_.Create(env_.dir() + "/modem-lines", kStartLines | (carrier ? TIOCM_CAR : 0)));
  }
  // How the program is started: as the user nobody (for a test run by root),
  // without the modem-lines library, and what Play does between its looks at
  // the program (with the program's id).
  bool as_nobody = false;
  bool modem_lines = true;
  // The slave's mode for a program run as nobody (one that may not open the
  // line by its path: 0).
  mode_t slave_mode = 0666;
  std::function<void(pid_t)> watch;

  ModemLineState& lines() { return *lines_.state(); }
  // The shared file of the modem lines, for a program started some other way.
  const std::string& lines_path() const { return lines_.path(); }
  const PtyPair& pty() const { return pty_; }
  int master() const { return pty_.master; }
  std::string dir() const { return env_.dir(); }
  // The test keeps only the master side: the slave is opened by whoever plays
  // the BBS's side of the line.
  void CloseSlave() {
    close(pty_.slave);
    pty_.slave = -1;
  }

  // Starts build/vortane with `args` in the folder, with the modem lines
  // preloaded, its standard streams as `opt` says.
  pid_t Start(const std::vector<std::string>& args, ChildOptions opt) {
    if (modem_lines) {
      setenv("LD_PRELOAD", VORTANE_MODEM_LINES_LIB, 1);
      setenv(kModemLinesVariable, lines_.path().c_str(), 1);
    }
    // Under the sanitizers the library comes ahead of their runtime, which
    // would refuse to start otherwise.
    const char* asan = getenv("ASAN_OPTIONS");
    const std::string old_asan = asan ? asan : "";
    setenv("ASAN_OPTIONS", (old_asan.empty() ? "" : old_asan + ":").append("verify_asan_link_order=0").c_str(), 1);
    opt.drop_root = as_nobody;
    if (as_nobody) {
      chmod(env_.dir().c_str(), 0777);  // for the log
      chmod(pty_.slave_path.c_str(), slave_mode);
      chmod(lines_.path().c_str(), 0666);
    }
    pid_t pid = StartChild(VORTANE_BIN, args, opt);
    unsetenv("LD_PRELOAD");
    unsetenv(kModemLinesVariable);
    if (asan) {
      setenv("ASAN_OPTIONS", old_asan.c_str(), 1);
    } else {
      unsetenv("ASAN_OPTIONS");
    }
    return pid;
  }

  // Runs build/vortane with `args` in the folder, standard output and error
  // to files, while `modem` (if any) plays the modem.
  ChildEnd Run(const std::vector<std::string>& args, TestModem* modem, std::string* out = nullptr,
               std::string* err = nullptr, int timeout_ms = 90000) {
    ChildOptions opt;
    opt.output = env_.dir() + "/out.txt";
    opt.errors = env_.dir() + "/err.txt";
    ChildEnd end = Play(Start(args, opt), modem, timeout_ms);
    if (out) *out = ReadFile(env_.dir() + "/out.txt");
    if (err) *err = ReadFile(env_.dir() + "/err.txt");
    return end;
  }

  // Waits for the child `pid` while `modem` (if any) plays the modem.
  ChildEnd Play(pid_t pid, TestModem* modem, int timeout_ms = 90000) {
    ChildEnd end = WaitChild(pid, timeout_ms, [&] {
      if (watch) watch(pid);
      if (modem) {
        modem->Step();
      } else {
        usleep(5000);
      }
    });
    for (int i = 0; modem && i < 5; ++i) modem->Step();
    return end;
  }

 private:
  TestEnv env_;
  PtyPair pty_;
  ModemLines lines_;
};

// The demo caller's part of a call-back that validates.
const Reply kPressEnter{"Press ENTER to continue...\r", "\r", 200, false, true};
const Reply kConfirmName{"[y,n] ? ", "Y"};
const Reply kPassword{"password: ", "secret\r", 300};

}  // namespace vortane::testenv
