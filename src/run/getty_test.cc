// A BBS behind a real getty. agetty (util-linux) runs as root, in a session
// of its own, on a pseudo-terminal that the test library gives modem lines;
// the test plays the modem on the far end: it takes the getty's quiet set-up
// (no result codes, answer on the first ring), rings, answers with the
// carrier, and the caller presses ENTER, for which the getty waits. The getty
// then starts the BBS, a small script that runs the built vortane with the
// line as its standard input and output, the com1 link leading to /dev/stdin.
// The call-back is played to its end, and the test looks at what a sysop
// would: nothing of the screen on the caller's line, no lock left behind
// (agetty takes none), the line's settings as the getty left them, the
// record, and the exit code reaching the script and the getty's process.
//
// Without agetty, or when not run by root (the getty opens the line and sets
// it up), the test is skipped with a note; VORTANE_REQUIRE_TOOLS=1 (as in CI)
// makes either a failure.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "run/real_line_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::RealLine;
using testenv::Reply;
using testenv::TestModem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Agetty() {
  for (const char* path : {"/sbin/agetty", "/usr/sbin/agetty", "/usr/bin/agetty", "/bin/agetty"}) {
    if (access(path, X_OK) == 0) return path;
  }
  return "";
}

bool ToolsRequired() {
  const char* v = getenv("VORTANE_REQUIRE_TOOLS");
  return v && std::string(v) == "1";
}

// The getty's set-up of the modem, as agetty's manual suggests it.
constexpr const char* kQuietSetUp = "ATE0Q1&D2&C1S0=1";

struct Case {
  const char* what;
  Reply password;
  int exit_code;
  const char* message;  // in the log
  bool validated;
};

// One call: the getty on a line of its own, and the BBS folder with the script.
class GettyCall {
 public:
  GettyCall(const Case& c, const std::string& getty) : line_(false), modem_(line_.master(), &line_.lines()) {
    dir_ = line_.dir();
    modem_.dials = {{800, "CONNECT 2400", true}};
    modem_.replies = {testenv::kPressEnter, testenv::kConfirmName, c.password};
    unlink((dir_ + "/com1").c_str());
    EXPECT_EQ(symlink("/dev/stdin", (dir_ + "/com1").c_str()), 0);
    lock_ = std::string(kLockFolder) + "/" + LockFileName(line_.pty().slave_path);
    unlink(lock_.c_str());

    // The BBS: vortane with the line as standard input and output, standard
    // error to a file, and what the test looks at afterwards kept in files.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asan_options = asan && *asan ? std::string(asan) + ":" : "";
    asan_options += "verify_asan_link_order=0";
    const std::string script = dir_ + "/bbs-login";
    testenv::WriteFile(script, "#!/bin/sh\n"
                               "cd '" + dir_ + "' || exit 1\n"
                               "stty -g >line.before\n"
                               "LD_PRELOAD='" VORTANE_MODEM_LINES_LIB "' " +
                                   std::string(testenv::kModemLinesVariable) + "='" + line_.lines_path() +
                                   "' ASAN_OPTIONS='" + asan_options + "' '" VORTANE_BIN "' /D 2>>vortane.err\n"
                                   "code=$?\n"
                                   "stty -g >line.after\n"
                                   "echo $code >exit.code\n"
                                   "exit $code\n");
    chmod(script.c_str(), 0755);

    testenv::ChildOptions opt;
    opt.dir = dir_;
    opt.errors = dir_ + "/getty.err";
    opt.new_session = true;  // the getty takes the line as its controlling terminal
    const std::string port = line_.pty().slave_path.substr(std::string("/dev/").size());
    pid_ = testenv::StartChild(getty, {"-w", "-n", "-i", "-l", script, "-I", std::string(kQuietSetUp) + "\\015",
                                       port, "38400", "vt100"},
                               opt);
  }
  ~GettyCall() {
    // The getty leads its session and process group, and the BBS and vortane
    // are in it: nothing is left running.
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

  // Plays the modem and the caller a moment; true once the getty's process
  // (by then the BBS's) has ended.
  bool Step() {
    modem_.Step();
    const int64_t now = testenv::WallMs();
    if (rang_at_ == 0 && Has(modem_.heard(), std::string(kQuietSetUp) + "\r")) {
      modem_.Ring(800);
      rang_at_ = now;
    }
    if (rang_at_ != 0 && !pressed_enter_ && (line_.lines().lines.load() & TIOCM_CAR) && now - rang_at_ > 1300) {
      (void)!write(line_.master(), "\r", 1);
      pressed_enter_ = true;
    }
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      pid_ = -1;
      for (int i = 0; i < 5; ++i) modem_.Step();
    }
    return pid_ < 0;
  }

  int exit_code() const { return exit_code_; }
  bool rang() const { return rang_at_ != 0; }
  const TestModem& modem() const { return modem_; }
  std::string File(const char* name) const { return ReadFile(dir_ + "/" + name); }
  std::string dir() const { return dir_; }
  const std::string& lock() const { return lock_; }

 private:
  RealLine line_;
  TestModem modem_;
  std::string dir_, lock_;
  pid_t pid_ = -1;
  int64_t rang_at_ = 0;
  bool pressed_enter_ = false;
  int exit_code_ = -1;
};

TEST(GettyTest, AgettyStartsTheBbsAndTheCallBackRunsOnTheLine) {
  const std::string getty = Agetty();
  if (getty.empty()) {
    if (ToolsRequired()) FAIL() << "agetty is not installed (bash .ci/install-deps)";
    GTEST_SKIP() << "agetty is not installed, so no real getty is tried (bash .ci/install-deps)";
  }
  if (geteuid() != 0) {
    if (ToolsRequired()) FAIL() << "agetty opens and sets up the line only as root";
    GTEST_SKIP() << "agetty opens and sets up the line only as root";
  }
  const Case cases[] = {
      {"a validated call-back", testenv::kPassword, 0, " Userfile updated.", true},
      {"a wrong password", Reply{"password: ", "guess\r", 300, false, true}, 6, " Wrong password", false},
  };
  // The calls run side by side, each on its own line.
  GettyCall validated(cases[0], getty);
  GettyCall refused(cases[1], getty);
  GettyCall* calls[] = {&validated, &refused};
  const int64_t start = testenv::WallMs();
  bool done = false;
  while (!done && testenv::WallMs() - start < 90000) done = validated.Step() & refused.Step();
  for (int i = 0; i < 2; ++i) {
    const Case& c = cases[i];
    GettyCall& call = *calls[i];
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(done) << "the getty and the BBS did not end within 90 seconds; the line heard: "
                      << call.modem().heard() << "\ngetty: " << call.File("getty.err");
    ASSERT_TRUE(call.rang()) << "the getty never sent its set-up: " << call.File("getty.err");
    EXPECT_EQ(call.exit_code(), c.exit_code) << "the getty's process ends with the BBS's code\n"
                                             << call.modem().heard() << "\n" << call.File("vortane.err");
    EXPECT_EQ(call.File("exit.code"), std::to_string(c.exit_code) + "\n") << "the script gets vortane's code";

    const std::string heard = call.modem().heard();
    EXPECT_TRUE(Has(heard, "Press ENTER to continue...")) << heard;
    EXPECT_EQ(call.modem().dial_commands().size(), 1u) << heard;
    EXPECT_FALSE(Has(heard, "\x1b")) << "no screen on the caller's line: " << heard;
    EXPECT_FALSE(Has(heard, "Program status")) << heard;
    EXPECT_FALSE(Has(heard, "\xe2\x95")) << "no frame of the screen: " << heard;

    EXPECT_FALSE(call.File("line.before").empty());
    EXPECT_EQ(call.File("line.after"), call.File("line.before")) << "the line's settings as the getty left them";
    EXPECT_FALSE(testenv::FileExists(call.lock())) << "agetty takes no lock, and the run leaves none";
    EXPECT_TRUE(Has(call.File("vortane.deb"), "standard output is the line: the run does not use it"))
        << call.File("vortane.deb");
    EXPECT_TRUE(Has(call.File("vortane.log"), c.message)) << call.File("vortane.log");
    const int level = LevelOf(testenv::ReadRecord(call.dir() + "/lastuser.bbs"));
    if (c.validated) {
      EXPECT_EQ(level, 20) << "the record has the new level";
    } else {
      EXPECT_EQ(level, LevelOf(DemoCaller())) << "the record is as it was";
    }
  }
}

}  // namespace
}  // namespace vortane
