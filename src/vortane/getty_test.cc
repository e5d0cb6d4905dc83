// A BBS behind a real getty: agetty (util-linux) and mgetty, each run as
// root in a session of its own on a pseudo-terminal that the test library
// gives modem lines. The test plays the modem on the far end: it takes the
// getty's set-up (agetty's quiet one: no result codes, answer on the first
// ring), rings, and answers with the carrier (by itself for agetty, on ATA
// for mgetty); the caller presses ENTER, for which agetty waits, or types his
// name at mgetty's prompt. The getty then starts the BBS, a small script that
// runs the built vortane with the line as its standard input and output, the
// com1 link leading to /dev/stdin. The call-back is played to its end, and
// the test looks at what a sysop would: nothing of the screen on the
// caller's line, the getty's lock as it was (agetty takes none, mgetty's is
// used and left), the line's settings as the getty left them, the record, and
// the exit code reaching the script and the getty's process.
//
// mgetty reads its configuration from /etc/mgetty only, so it runs in a mount
// namespace of its own where the test's folder stands in for /etc/mgetty (and
// for its log folder); nothing of the machine's is changed. Without a getty,
// or when not run by root (the getty opens the line and sets it up), its case
// is skipped with a note, and VORTANE_REQUIRE_TOOLS=1 (as in CI) makes that a
// failure; where no mount namespace can be made, the mgetty case is skipped
// with a note.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "vortane/real_line_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::RealLine;
using testenv::Reply;
using testenv::TestModem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

std::string Find(const std::string& name) {
  for (const char* folder : {"/sbin/", "/usr/sbin/", "/usr/bin/", "/bin/"}) {
    if (access((folder + name).c_str(), X_OK) == 0) return folder + name;
  }
  return "";
}

bool ToolsRequired() {
  const char* v = getenv("VORTANE_REQUIRE_TOOLS");
  return v && std::string(v) == "1";
}

// The getty's set-up of the modem, as agetty's manual suggests it.
constexpr const char* kQuietSetUp = "ATE0Q1&D2&C1S0=1";

// A getty, and how the caller gets past it.
struct Getty {
  const char* name;
  bool locks;                // takes the line's lock
  Reply wake;                // what the caller types so that the BBS starts
};
const Getty kAgetty{"agetty", false, Reply{"", "\r", 500}};
const Getty kMgetty{"mgetty", true, Reply{"login: ", "marc\r", 300}};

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
  GettyCall(const Case& c, const Getty& getty, const std::string& binary)
      : getty_(getty), line_(false), modem_(line_.master(), &line_.lines()) {
    dir_ = line_.dir();
    modem_.dials = {{800, "CONNECT 2400", true}};
    modem_.replies = {testenv::kPressEnter, testenv::kConfirmName, c.password};
    if (!getty.wake.text.empty()) modem_.replies.insert(modem_.replies.begin(), getty.wake);
    unlink((dir_ + "/com1").c_str());
    EXPECT_EQ(symlink("/dev/stdin", (dir_ + "/com1").c_str()), 0);
    lock_ = std::string(kLockFolder) + "/" + LockFileName(line_.pty().slave_path);
    unlink(lock_.c_str());

    // The BBS: vortane with the line as standard input and output, standard
    // error to a file, and what the test looks at afterwards kept in files.
    const char* asan = getenv("ASAN_OPTIONS");
    std::string asan_options = asan && *asan ? std::string(asan) + ":" : "";
    asan_options += "verify_asan_link_order=0";
    const std::string preload = "LD_PRELOAD='" VORTANE_MODEM_LINES_LIB "' " +
                                std::string(testenv::kModemLinesVariable) + "='" + line_.lines_path() + "'";
    const std::string script = dir_ + "/bbs-login";
    testenv::WriteFile(script, "#!/bin/sh\n"
                               "cd '" + dir_ + "' || exit 1\n"
                               "stty -g >line.before\n"
                               "cat '" + lock_ + "' >lock.before 2>/dev/null\n" +
                                   preload + " ASAN_OPTIONS='" + asan_options + "' '" VORTANE_BIN
                                   "' /D 2>>vortane.err\n"
                                   "code=$?\n"
                                   "stty -g >line.after\n"
                                   "cat '" + lock_ + "' >lock.after 2>/dev/null\n"
                                   "echo $code >exit.code\n"
                                   "exit $code\n");
    chmod(script.c_str(), 0755);

    testenv::ChildOptions opt;
    opt.dir = dir_;
    opt.errors = dir_ + "/getty.err";
    opt.new_session = true;  // the getty takes the line as its controlling terminal
    const std::string port = line_.pty().slave_path.substr(std::string("/dev/").size());
    if (!getty.locks) {
      pid_ = testenv::StartChild(binary, {"-w", "-n", "-i", "-l", script, "-I", std::string(kQuietSetUp) + "\\015",
                                          port, "38400", "vt100"},
                                 opt);
      return;
    }
    // mgetty, data only, with its configuration and its log in the folder,
    // and the modem lines preloaded so that it sees the carrier come.
    mkdir((dir_ + "/mgetty-etc").c_str(), 0755);
    mkdir((dir_ + "/mgetty-log").c_str(), 0755);
    testenv::WriteFile(dir_ + "/mgetty-etc/mgetty.config",
                       "data-only yes\nspeed 38400\nissue-file " + dir_ + "/mgetty-etc/issue\n");
    testenv::WriteFile(dir_ + "/mgetty-etc/issue", "");
    testenv::WriteFile(dir_ + "/mgetty-etc/login.config", "*\t-\t-\t" + script + " @\n");
    chmod((dir_ + "/mgetty-etc/login.config").c_str(), 0600);  // or mgetty ignores it
    const std::string start = "mount --make-rprivate / && mount --bind '" + dir_ + "/mgetty-etc' /etc/mgetty && "
                              "{ [ ! -d /var/log/mgetty ] || mount --bind '" + dir_ + "/mgetty-log' /var/log/mgetty; } && " +
                              preload + " exec '" + binary + "' " + port;
    pid_ = testenv::StartChild(Find("unshare"), {"-m", "sh", "-c", start}, opt);
  }
  ~GettyCall() {
    // The getty leads its session and process group, and the BBS and vortane
    // are in it: nothing is left running. mgetty's lock outlives it, as after
    // every call, until the next mgetty finds it stale.
    if (pid_ > 0) {
      kill(-pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (getty_.locks) unlink(lock_.c_str());
  }

  // Plays the modem and the caller a moment; true once the getty's process
  // (by then the BBS's) has ended. The call rings once the getty has set the
  // modem up and has said nothing for a second.
  bool Step() {
    modem_.Step();
    const int64_t now = testenv::WallMs();
    if (modem_.heard().size() != heard_size_) {
      heard_size_ = modem_.heard().size();
      heard_at_ = now;
    }
    if (rang_at_ == 0 && heard_size_ > 0 && now - heard_at_ > 1000) {
      modem_.Ring(800);
      rang_at_ = now;
    }
    if (getty_.wake.text.empty() && rang_at_ != 0 && !woken_ && (line_.lines().lines.load() & TIOCM_CAR) &&
        now - rang_at_ > 800 + getty_.wake.after_ms) {
      (void)!write(line_.master(), getty_.wake.send.data(), getty_.wake.send.size());
      woken_ = true;
    }
    int status = 0;
    if (pid_ > 0 && waitpid(pid_, &status, WNOHANG) == pid_) {
      exit_code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
      gone_pid_ = pid_;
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
  pid_t getty_pid() const { return gone_pid_; }

 private:
  Getty getty_;
  RealLine line_;
  TestModem modem_;
  std::string dir_, lock_;
  pid_t pid_ = -1, gone_pid_ = -1;
  size_t heard_size_ = 0;
  int64_t heard_at_ = 0, rang_at_ = 0;
  bool woken_ = false;
  int exit_code_ = -1;
};

// Skips, or fails where the tools are required, when `getty` cannot be run
// here; the binary otherwise.
std::string GettyOrSkip(const Getty& getty, std::string* why) {
  const std::string binary = Find(getty.name);
  if (binary.empty()) {
    *why = std::string(getty.name) + " is not installed, so that getty is not tried (bash .ci/install-deps)";
  } else if (geteuid() != 0) {
    *why = std::string(getty.name) + " opens and sets up the line only as root";
  }
  return why->empty() ? binary : "";
}

// Both cases side by side behind `getty`, each on its own line.
void CallBackBehind(const Getty& getty, const std::string& binary) {
  const Case cases[] = {
      {"a validated call-back", testenv::kPassword, 0, " Userfile updated.", true},
      {"a wrong password", Reply{"password: ", "guess\r", 300, false, true}, 6, " Wrong password", false},
  };
  GettyCall validated(cases[0], getty, binary);
  GettyCall refused(cases[1], getty, binary);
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
    ASSERT_TRUE(call.rang()) << "the getty never set the modem up: " << call.File("getty.err");
    EXPECT_EQ(call.exit_code(), c.exit_code) << "the getty's process ends with the BBS's code\n"
                                             << call.modem().heard() << "\n" << call.File("getty.err") << "\n"
                                             << call.File("vortane.err");
    EXPECT_EQ(call.File("exit.code"), std::to_string(c.exit_code) + "\n") << "the script gets vortane's code";

    const std::string heard = call.modem().heard();
    EXPECT_TRUE(Has(heard, "Press ENTER to continue...")) << heard;
    EXPECT_EQ(call.modem().dial_commands().size(), 1u) << heard;
    EXPECT_FALSE(Has(heard, "\x1b")) << "no screen on the caller's line: " << heard;
    EXPECT_FALSE(Has(heard, "Program status")) << heard;
    EXPECT_FALSE(Has(heard, "\xe2\x95")) << "no frame of the screen: " << heard;

    EXPECT_FALSE(call.File("line.before").empty());
    EXPECT_EQ(call.File("line.after"), call.File("line.before")) << "the line's settings as the getty left them";
    EXPECT_EQ(call.File("lock.after"), call.File("lock.before")) << "the getty's lock as it was";
    if (getty.locks) {
      EXPECT_TRUE(Has(call.File("lock.before"), std::to_string(call.getty_pid()) + "\n")) << call.File("lock.before");
      EXPECT_TRUE(Has(call.File("vortane.deb"), "held by process " + std::to_string(call.getty_pid())))
          << call.File("vortane.deb");
    } else {
      EXPECT_EQ(call.File("lock.before"), "");
      EXPECT_FALSE(testenv::FileExists(call.lock())) << "agetty takes no lock, and the run leaves none";
    }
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

TEST(GettyTest, AgettyStartsTheBbsAndTheCallBackRunsOnTheLine) {
  std::string why;
  const std::string binary = GettyOrSkip(kAgetty, &why);
  if (binary.empty()) {
    if (ToolsRequired()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  CallBackBehind(kAgetty, binary);
}

TEST(GettyTest, MgettyStartsTheBbsAndTheCallBackRunsOnTheLine) {
  std::string why;
  const std::string binary = GettyOrSkip(kMgetty, &why);
  if (binary.empty()) {
    if (ToolsRequired()) FAIL() << why;
    GTEST_SKIP() << why;
  }
  // A mount namespace of its own, for the configuration in the test's folder.
  const std::string unshare = Find("unshare");
  const testenv::ChildEnd probe =
      unshare.empty() ? testenv::ChildEnd{} : testenv::WaitChild(testenv::StartChild(unshare, {"-m", "true"}), 10000);
  if (!probe.ended || probe.exit_code != 0) {
    GTEST_SKIP() << "no mount namespace can be made here, so mgetty cannot be given a configuration of the test's own";
  }
  CallBackBehind(kMgetty, binary);
}

}  // namespace
}  // namespace vortane
