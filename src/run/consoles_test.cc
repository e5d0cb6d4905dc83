// The serial line as standard input, output and error, as a BBS behind a getty
// starts its programs: the built vortane draws no screen there, reads no key
// from it and writes no message to it, so the line carries exactly the bytes
// of a run whose standard streams go elsewhere. The com1 link leads to
// /dev/stdin; the getty's lock (an ancestor's) is used and left, and the line's
// settings come back as found.
#include "run/consoles.h"

#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cstring>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "platform/keyboard_tty.h"
#include "platform/line_streams.h"
#include "run/real_line_test_support.h"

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

// One run in a BBS folder of its own. With `on_line`, standard input, output
// and error are the line and com1 is a link to /dev/stdin, as behind a getty
// whose lock (held by this test, an ancestor of the run) names the line.
class LineRun {
 public:
  LineRun(const Case& c, bool on_line) : line_(true), modem_(line_.master(), &line_.lines()) {
    // The constructor of the folder has made it the working directory.
    if (!c.caller_file) unlink("lastuser.bbs");
    modem_.dials = {{800, "CONNECT 2400", true}};
    modem_.replies = {testenv::kPressEnter, testenv::kConfirmName, testenv::kPassword};
    opt_.dir = line_.dir();
    opt_.output = line_.dir() + "/out.txt";
    opt_.errors = line_.dir() + "/err.txt";
    // The getty's settings: a line that hangs up on its last close.
    getty_ = line_.pty().Settings();
    getty_.c_cflag |= HUPCL;
    getty_.c_lflag |= ICANON | ECHO;
    line_.pty().Set(getty_);
    lock_ = std::string(kLockFolder) + "/" + LockFileName(line_.pty().slave_path);
    snprintf(holder_, sizeof holder_, "%10d\n", static_cast<int>(getpid()));
    if (on_line) {
      unlink("com1");
      EXPECT_EQ(symlink("/dev/stdin", "com1"), 0);
      opt_.input = opt_.output = opt_.errors = line_.pty().slave_path;
      if (may_lock()) testenv::WriteFile(lock_, holder_);
    }
  }
  ~LineRun() { unlink(lock_.c_str()); }

  void Start() { pid_ = line_.Start({"/D"}, opt_); }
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

// Each case runs twice side by side: with the standard streams elsewhere, and
// on the line.
TEST(ConsolesTest, TheLineAsStandardStreamsCarriesOnlyTheRunsTraffic) {
  const Case cases[] = {
      {"a validated call-back", true, 0, " Userfile updated."},
      {"no last-caller file", false, 1, "`Lastuser.Bbs' not found! Aborting..."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LineRun elsewhere(c, false);
    LineRun on_line(c, true);
    elsewhere.Start();
    on_line.Start();
    const int64_t start = testenv::WallMs();
    bool done = false;
    while (!done && testenv::WallMs() - start < 90000) done = elsewhere.Step() & on_line.Step();
    ASSERT_TRUE(done);
    EXPECT_EQ(elsewhere.exit_code(), c.exit_code) << elsewhere.heard();
    EXPECT_EQ(on_line.exit_code(), c.exit_code) << on_line.heard();
    EXPECT_EQ(on_line.heard(), elsewhere.heard()) << "the line carries the same bytes";
    EXPECT_TRUE(Has(on_line.File("vortane.log"), c.message)) << on_line.File("vortane.log");
    EXPECT_TRUE(on_line.settings_back()) << "the getty's settings, the hang-up on close included";
    EXPECT_TRUE(on_line.lock_left()) << "the getty's lock is left as it was";
    EXPECT_TRUE(Has(on_line.File("vortane.deb"), "standard output is the line: the run does not use it"));
    if (LineRun::may_lock()) {
      EXPECT_TRUE(Has(on_line.File("vortane.deb"), "held by process " + std::to_string(getpid())))
          << on_line.File("vortane.deb");
    }
    if (!c.caller_file) {
      EXPECT_TRUE(Has(elsewhere.File("err.txt"), c.message)) << "redirected, standard error gets the message";
    }
  }
}

// Before the port is known, a standard stream on the device of either port is
// held back; once the port is known, one on the other port's device is used
// after all. A rehearsal uses every stream.
TEST(ConsolesTest, AStreamOnTheOtherPortIsUsedOnceThePortIsKnown) {
  testenv::TestEnv env;
  testenv::PtyPair com1, com2;
  ASSERT_TRUE(com1.ok() && com2.ok());
  ASSERT_EQ(symlink(com1.slave_path.c_str(), "com1"), 0);
  ASSERT_EQ(symlink(com2.slave_path.c_str(), "com2"), 0);
  const int saved_input = dup(STDIN_FILENO);
  ASSERT_GE(saved_input, 0);
  dup2(com2.slave, STDIN_FILENO);

  StartConsoles(false);
  EXPECT_FALSE(StreamIsLine(STDIN_FILENO));
  SetKeyboard(nullptr);

  StartConsoles(true);
  EXPECT_TRUE(StreamIsLine(STDIN_FILENO));
  EXPECT_EQ(TheKeyboard(), nullptr) << "no keys are read from a line";
  SettleConsoles(1);
  EXPECT_TRUE(StreamIsLine(STDIN_FILENO)) << "COM2 is the line";
  EXPECT_EQ(TheKeyboard(), nullptr);
  SettleConsoles(0);
  EXPECT_FALSE(StreamIsLine(STDIN_FILENO)) << "COM1 is the line, and standard input is COM2";
  ASSERT_NE(TheKeyboard(), nullptr);

  // The keyboard gives the pseudo-terminal its settings back before standard
  // input is the test's own again.
  static_cast<TtyKeyboard*>(TheKeyboard())->End();
  dup2(saved_input, STDIN_FILENO);
  close(saved_input);
}

}  // namespace
}  // namespace vortane
