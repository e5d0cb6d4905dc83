// The serial line as standard input, output and error, as a BBS behind a getty
// starts its programs: the built vortane draws no screen there, reads no key
// from it and writes no message to it, so the line carries exactly the bytes
// of a run whose standard streams go elsewhere: with com1 a link to
// /dev/stdin, with the streams and com1 all opened as /dev/tty (the line as the
// controlling terminal), and with the line open on standard input but its path
// closed to the run's user. The getty's lock (an ancestor's) is used and left,
// and the line's settings come back as found.
#include "vortane/consoles.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <memory>
#include <vector>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "platform/keyboard.h"
#include "platform/keyboard_tty.h"
#include "platform/line_streams.h"
#include "vortane/real_line_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::RealLine;
using testenv::TestModem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

bool SameSettings(const termios& a, const termios& b) {
  return a.c_iflag == b.c_iflag && a.c_oflag == b.c_oflag && a.c_cflag == b.c_cflag && a.c_lflag == b.c_lflag &&
         memcmp(a.c_cc, b.c_cc, sizeof a.c_cc) == 0 && cfgetispeed(&a) == cfgetispeed(&b) &&
         cfgetospeed(&a) == cfgetospeed(&b);
}

struct Case {
  const char* what;
  bool caller_file;  // the last-caller file is there
  int exit_code;
  const char* message;  // a message of the run, in the log and (redirected) on standard error
};

// How a run meets the line.
enum class Streams {
  kElsewhere,   // standard streams on files, com1 a link to the line
  kOnLine,      // standard streams the line, com1 a link to /dev/stdin
  kDevTty,      // the line the controlling terminal, the streams opened as /dev/tty, com1 a
                // link to the line's own device
  kPortDevTty,  // standard streams on files, the line the controlling terminal, com1 a link
                // to /dev/tty
  kPathClosed,  // standard input and output the line (open for both), com1 a link
                // to /dev/stdin, the line's path closed to the run's user
};

// One run in a BBS folder of its own. Except with the streams elsewhere, the
// getty's lock (held by this test, an ancestor of the run) names the line.
class LineRun {
 public:
  LineRun(const Case& c, Streams streams) : line_(true), modem_(line_.master(), &line_.lines()) {
    // The constructor of the folder has made it the working directory.
    if (!c.caller_file) unlink("lastuser.bbs");
    modem_.dials = {{800, "CONNECT 2400", true}};
    modem_.replies = {testenv::kPressEnter, testenv::kConfirmName, testenv::kPassword};
    opt_.dir = line_.dir();
    opt_.output = line_.dir() + "/out.txt";
    opt_.errors = line_.dir() + "/err.txt";
    // A screen's size, so that a screen on the line would be drawn there.
    winsize size{};
    size.ws_col = 80;
    size.ws_row = 25;
    ioctl(line_.pty().slave, TIOCSWINSZ, &size);
    // The getty's settings: a line that hangs up on its last close.
    getty_ = line_.pty().Settings();
    getty_.c_cflag |= HUPCL;
    getty_.c_lflag |= ICANON | ECHO;
    line_.pty().Set(getty_);
    lock_ = std::string(kLockFolder) + "/" + LockFileName(line_.pty().slave_path);
    snprintf(holder_, sizeof holder_, "%10d\n", static_cast<int>(getpid()));
    if (streams == Streams::kElsewhere) return;
    unlink("com1");
    if (may_lock()) testenv::WriteFile(lock_, holder_);
    switch (streams) {
      case Streams::kElsewhere: break;
      case Streams::kOnLine:
        EXPECT_EQ(symlink("/dev/stdin", "com1"), 0);
        opt_.input = opt_.output = opt_.errors = line_.pty().slave_path;
        break;
      case Streams::kDevTty:
        EXPECT_EQ(symlink(line_.pty().slave_path.c_str(), "com1"), 0);
        opt_.terminal = line_.pty().slave_path;
        opt_.input = opt_.output = opt_.errors = "/dev/tty";
        break;
      case Streams::kPortDevTty:
        EXPECT_EQ(symlink("/dev/tty", "com1"), 0);
        opt_.terminal = line_.pty().slave_path;
        break;
      case Streams::kPathClosed:
        EXPECT_EQ(symlink("/dev/stdin", "com1"), 0);
        opt_.input_fd = opt_.output_fd = line_.pty().slave;  // open for reading and writing
        // Mode 0: its owner may not open it either; root's run goes as nobody,
        // who may write the records.
        line_.as_nobody = geteuid() == 0;
        if (line_.as_nobody) {
          for (const auto& e : std::filesystem::directory_iterator(line_.dir())) chmod(e.path().c_str(), 0666);
        }
        line_.slave_mode = 0;
        chmod(line_.pty().slave_path.c_str(), 0);
        break;
    }
  }
  ~LineRun() { unlink(lock_.c_str()); }

  void Start(const std::vector<std::string>& args = {"/D"}) { pid_ = line_.Start(args, opt_); }
  // Plays the modem a moment; true once the run has ended.
  bool Step() {
    modem_.Step();
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      for (int i = 0; i < 5; ++i) modem_.Step();
    }
    return pid_ < 0;
  }

  int exit_code() const { return exit_code_; }
  const std::string& heard() const { return modem_.heard(); }
  std::string dir() const { return line_.dir(); }
  std::string File(const char* name) const { return ReadFile(line_.dir() + "/" + name); }
  bool settings_back() const { return SameSettings(line_.pty().Settings(), getty_); }
  bool lock_left() const { return !may_lock() || (testenv::FileExists(lock_) && ReadFile(lock_) == holder_); }
  static bool may_lock() { return access(kLockFolder, W_OK) == 0; }

 private:
  RealLine line_;
  TestModem modem_;
  testenv::ChildOptions opt_;
  termios getty_{};
  std::string lock_;
  char holder_[16] = {};
  pid_t pid_ = -1;
  int exit_code_ = -1;
};

// Runs the runs side by side until all have ended; false when one has not
// within 90 seconds.
bool RunAll(const std::vector<LineRun*>& runs) {
  const int64_t start = testenv::WallMs();
  for (;;) {
    bool done = true;
    for (LineRun* r : runs) done = r->Step() && done;
    if (done) return true;
    if (testenv::WallMs() - start >= 90000) return false;
  }
}

// Each case runs side by side with the standard streams elsewhere and in each
// way of having them on the line.
TEST(ConsolesTest, TheLineAsStandardStreamsCarriesOnlyTheRunsTraffic) {
  const Case cases[] = {
      {"a validated call-back", true, 0, " Userfile updated."},
      {"no last-caller file", false, 1, "`Lastuser.Bbs' not found! Aborting..."},
  };
  struct Way {
    const char* what;
    Streams streams;
    const char* trace;  // in the trace as well
  };
  const Way ways[] = {
      {"com1 -> /dev/stdin", Streams::kOnLine, "standard output is the line: the run does not use it"},
      {"the streams /dev/tty", Streams::kDevTty, "standard output is the line: the run does not use it"},
      {"com1 -> /dev/tty", Streams::kPortDevTty, "0   (port)"},
      {"the path closed", Streams::kPathClosed,
       "com1 -> /dev/stdin: the line is open as standard input, and the run uses that stream instead of opening "
       "the device again"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineRun elsewhere(c, Streams::kElsewhere);
    // An array, so that the folders go last made first.
    std::array<std::unique_ptr<LineRun>, std::size(ways)> on_line;
    std::vector<LineRun*> all = {&elsewhere};
    for (size_t i = 0; i < on_line.size(); ++i) {
      on_line[i] = std::make_unique<LineRun>(c, ways[i].streams);
      all.push_back(on_line[i].get());
    }
    for (LineRun* r : all) r->Start();
    ASSERT_TRUE(RunAll(all));
    EXPECT_EQ(elsewhere.exit_code(), c.exit_code) << elsewhere.heard();
    if (!c.caller_file) {
      EXPECT_TRUE(Has(elsewhere.File("err.txt"), c.message)) << "redirected, standard error gets the message";
    }
    for (size_t i = 0; i < on_line.size(); ++i) {
      SCOPED_TRACE(ways[i].what);
      const LineRun& run = *on_line[i];
      EXPECT_EQ(run.exit_code(), c.exit_code) << run.heard() << run.File("vortane.deb");
      EXPECT_EQ(run.heard(), elsewhere.heard()) << "the line carries the same bytes";
      EXPECT_TRUE(Has(run.File("vortane.log"), c.message)) << run.File("vortane.log");
      EXPECT_TRUE(run.settings_back()) << "the getty's settings, the hang-up on close included";
      EXPECT_TRUE(run.lock_left()) << "the getty's lock is left as it was";
      EXPECT_TRUE(Has(run.File("vortane.deb"), ways[i].trace)) << run.File("vortane.deb");
      if (LineRun::may_lock()) {
        EXPECT_TRUE(Has(run.File("vortane.deb"), "held by process " + std::to_string(getpid())))
            << "the lock of the line's own device: " << run.File("vortane.deb");
      }
    }
  }
}

// Behind a getty with only com1 -> /dev/stdin, a run told to use COM2 (by /P2
// or by PORT 2) ends with code 7, and the line, whose streams were found to be
// COM1's, gets nothing: no screen, no status text, no reason.
TEST(ConsolesTest, TheLineStaysWithheldWhateverPortTheRunUses) {
  const Case c{"port 2", true, 7, "It seems a fossil isn't loaded.. Aborting operations.."};
  LineRun by_switch(c, Streams::kOnLine);
  LineRun by_setting(c, Streams::kOnLine);
  for (LineRun* r : {&by_switch, &by_setting}) {
    ASSERT_EQ(symlink("/nonexistent/ttyUSB9", (r->dir() + "/com2").c_str()), 0);
  }
  const std::string cfg_path = by_setting.dir() + "/vortane.cfg";
  std::string cfg = ReadFile(cfg_path);
  ASSERT_NE(cfg.find("PORT 1"), std::string::npos);
  cfg.replace(cfg.find("PORT 1"), 6, "PORT 2");
  testenv::WriteFile(cfg_path, cfg);
  by_switch.Start({"/D", "/P2"});
  by_setting.Start({"/D"});
  ASSERT_TRUE(RunAll({&by_switch, &by_setting}));
  for (LineRun* r : {&by_switch, &by_setting}) {
    EXPECT_EQ(r->exit_code(), 7) << r->File("vortane.deb");
    EXPECT_EQ(r->heard(), "") << "nothing reaches the line";
    EXPECT_TRUE(Has(r->File("vortane.log"), c.message)) << r->File("vortane.log");
    EXPECT_TRUE(Has(r->File("vortane.deb"), "standard output is the line: the run does not use it"));
  }
}

// Before the port is known, a standard stream on the device of either port is
// held back, and it stays so once the port is known. A rehearsal uses every
// stream.
TEST(ConsolesTest, AStreamOnEitherPortIsHeldBack) {
  testenv::ConsoleTestEnv env;
  Console& console = env.console();
  testenv::PtyPair com1, com2;
  ASSERT_TRUE(com1.ok() && com2.ok());
  ASSERT_EQ(symlink(com1.slave_path.c_str(), "com1"), 0);
  ASSERT_EQ(symlink(com2.slave_path.c_str(), "com2"), 0);
  const int saved_input = dup(STDIN_FILENO);
  ASSERT_GE(saved_input, 0);
  dup2(com2.slave, STDIN_FILENO);

  Keyboard* keyboard = nullptr;
  {
    Consoles consoles;
    StartConsoles(console, false, &consoles, &keyboard);
    EXPECT_FALSE(StreamIsLine(console.streams.line, STDIN_FILENO));
    // The keyboard gives the pseudo-terminal its settings back before standard
    // input is the test's own again.
    EXPECT_EQ(keyboard, &consoles.keyboard);
  }
  keyboard = nullptr;

  Consoles consoles;
  StartConsoles(console, true, &consoles, &keyboard);
  EXPECT_TRUE(StreamIsLine(console.streams.line, STDIN_FILENO));
  EXPECT_EQ(keyboard, nullptr) << "no keys are read from a line";
  SettleConsoles(console, Port{0}, false, &consoles, &keyboard);  // the run uses COM1; standard input is on COM2
  EXPECT_TRUE(StreamIsLine(console.streams.line, STDIN_FILENO))
      << "whatever the port, a serial line may have a caller behind it";
  EXPECT_EQ(keyboard, nullptr);

  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
}

}  // namespace
}  // namespace vortane
