// Runs of the built vortane program in a temporary directory, as a BBS starts it.
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/resource.h>

#include <signal.h>

#include <cstring>
#include <regex>
#include <vector>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "platform/pty_test_support.h"
#include "console/console_test_support.h"

extern char** environ;

namespace vortane {
namespace {

using testenv::FileExists;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

struct RunResult {
  int exit_code = -1;
  int signal = 0;      // the signal that ended the program, if one did
  bool core_dumped = false;
  std::string line;    // what arrived on the far side of the serial line
  std::string screen;  // what was drawn on the terminal, when there was one
};

struct RunOptions {
  int line_fd = -1;           // the far side of the serial line, read while the program runs
  int signal_when_sent = 0;   // sent to the program once ATH1M0 has arrived on the line
  const std::string* terminal = nullptr;  // standard input and output, else /dev/null
  int terminal_fd = -1;       // the terminal's master side, read while the program runs
  bool no_core_file = false;    // a signal that dumps core leaves no file
  bool core_files = false;      // core files as large as the system allows
};

// Appends what `fd` has to `*out`, waiting up to `ms` for something to arrive.
void Collect(int fd, int ms, std::string* out) {
  pollfd p{fd, POLLIN, 0};
  if (poll(&p, 1, ms) > 0 && (p.revents & POLLIN)) {
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n > 0) out->append(buf, static_cast<size_t>(n));
  }
}

// Runs build/vortane with `args` in the current directory.
RunResult RunVortaneBinary(std::vector<std::string> args, RunOptions opt = {}) {
  std::vector<char*> argv;
  args.insert(args.begin(), VORTANE_BIN);
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  const char* in = opt.terminal ? opt.terminal->c_str() : "/dev/null";
  posix_spawn_file_actions_t fa;
  posix_spawn_file_actions_init(&fa);
  posix_spawn_file_actions_addopen(&fa, 0, in, O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&fa, 1, in, O_WRONLY, 0);
  // The child inherits the limit; the test's own is put back at once.
  rlimit core{};
  getrlimit(RLIMIT_CORE, &core);
  if (opt.no_core_file || opt.core_files) {
    rlimit limit{opt.core_files ? core.rlim_max : 0, core.rlim_max};
    setrlimit(RLIMIT_CORE, &limit);
  }
  pid_t pid;
  EXPECT_EQ(posix_spawn(&pid, VORTANE_BIN, &fa, nullptr, argv.data(), environ), 0);
  posix_spawn_file_actions_destroy(&fa);
  setrlimit(RLIMIT_CORE, &core);
  RunResult r;
  int status = 0;
  for (;;) {
    if (opt.line_fd >= 0) Collect(opt.line_fd, 20, &r.line);
    if (opt.terminal_fd >= 0) Collect(opt.terminal_fd, 20, &r.screen);
    if (opt.line_fd < 0 && opt.terminal_fd < 0) usleep(10000);
    // The end of the run has begun: stop it during its last wait.
    if (opt.signal_when_sent && r.line.find("ATH1M0") != std::string::npos) {
      kill(pid, opt.signal_when_sent);
      opt.signal_when_sent = 0;
    }
    if (waitpid(pid, &status, WNOHANG) == pid) break;
  }
  // What the program wrote just before it ended.
  for (size_t had = std::string::npos; opt.line_fd >= 0 && had != r.line.size();) {
    had = r.line.size();
    Collect(opt.line_fd, 20, &r.line);
  }
  if (opt.terminal_fd >= 0) Collect(opt.terminal_fd, 20, &r.screen);
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
  r.core_dumped = WIFSIGNALED(status) && WCOREDUMP(status);
  return r;
}

// A pseudo-terminal standing in for the modem, linked as com1 in the current
// directory; the test holds the far (master) side.
class FakeModemLine {
 public:
  FakeModemLine() { EXPECT_EQ(symlink(pty_.slave_path.c_str(), "com1"), 0); }
  // A run killed on this line leaves its lock behind. Removed while the line
  // is still open, so no other test can have been given the same device yet.
  ~FakeModemLine() { unlink((std::string(kLockFolder) + "/" + LockFileName(pty_.slave_path)).c_str()); }
  int fd() const { return pty_.master; }

 private:
  testenv::PtyPair pty_;
};

std::vector<std::string> LogLines(const std::string& file) {
  std::vector<std::string> lines;
  std::string all = ReadFile(file);
  size_t start = 0, end;
  while ((end = all.find("\r\n", start)) != std::string::npos) {
    lines.push_back(all.substr(start, end - start));
    start = end + 2;
  }
  EXPECT_EQ(start, all.size()) << "every line ends with CR LF";
  return lines;
}

const std::string kBanner = " =-=-=-=-=-=-= Vortane  v2.01\xEE =-=-=-=-=-=-=";

TEST(VortaneRunTest, NoConfigurationEndsWithCode2AndLogsNothing) {
  TestEnv env;
  EXPECT_EQ(RunVortaneBinary({}).exit_code, 2);
  EXPECT_FALSE(FileExists("vortane.log"));
  EXPECT_EQ(RunVortaneBinary({"/D"}).exit_code, 2);
  EXPECT_NE(ReadFile("vortane.deb").find("VORTANE.CFG not found.\r\n"), std::string::npos);
  EXPECT_FALSE(FileExists("vortane.log"));
}

TEST(VortaneRunTest, PortOtherThanCom1OrCom2EndsWithCode7) {
  TestEnv env;
  symlink("/nonexistent/device", "com1");  // never the machine's own port
  WriteFile("vortane.cfg", "");
  EXPECT_EQ(RunVortaneBinary({"/P3", "/D"}).exit_code, 7);
  std::vector<std::string> log = LogLines("vortane.log");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(log[0].ends_with(kBanner));
  EXPECT_NE(log[1].find(" Sorry but only Com1 and Com2 are supported. ABORTING!"), std::string::npos);
  std::string trace = ReadFile("vortane.deb");
  EXPECT_TRUE(trace.ends_with("(Toggle Val) 0\r\nSorry but only Com1 and Com2 are supported. ABORTING!\r\n"));
  // PORT 0 wraps to 65535 when made zero-based, and is refused the same way.
  WriteFile("vortane.cfg", "PORT 0\r\n");
  EXPECT_EQ(RunVortaneBinary({}).exit_code, 7);
  EXPECT_EQ(RunVortaneBinary({"/P0"}).exit_code, 7);
}

TEST(VortaneRunTest, TraceHeadersAndSettingLines) {
  TestEnv env;
  symlink("/nonexistent/device", "com1");
  WriteFile("vortane.cfg", "");
  EXPECT_EQ(RunVortaneBinary({"/d"}).exit_code, 7);
  EXPECT_EQ(RunVortaneBinary({"/D"}).exit_code, 7);
  std::vector<std::string> t = LogLines("vortane.deb");
  const std::regex stamp(R"(\d+/\d+/\d+  \d\d:\d\d:\d\d)");
  ASSERT_EQ(t.size(), 36u);
  EXPECT_EQ(t[0], std::string(47, '='));
  EXPECT_TRUE(std::regex_match(t[1].substr(0, t[1].find("  Creating")), stamp)) << t[1];
  EXPECT_TRUE(t[1].ends_with("  Creating debug file."));
  EXPECT_EQ(t[2], std::string(47, '='));
  const char* labels[] = {"(userfile)   User.Bbs", "(level)      3", "(port)       1", "(hangup)     ATH0",
                          "(dial)       ATDT",     "(info)       Lastuser.Bbs", "(init)       ATZ",
                          "(wait)       30",       "(time)       30", "(area)       514", "(retry)      3",
                          "(ld)         FALSE",    "(Toggle Key) 0", "(Toggle Val) 0"};
  for (int i = 0; i < 14; ++i) EXPECT_EQ(t[3 + i], labels[i]);
  size_t second = 0;
  for (size_t i = 3; i < t.size(); ++i)
    if (t[i] == std::string(46, '=')) {
      second = i;
      break;
    }
  ASSERT_GT(second, 0u);
  EXPECT_TRUE(t[second + 1].ends_with("  Appending existing debug file."));
  EXPECT_EQ(t[second + 2], std::string(46, '='));
  EXPECT_EQ(t[second + 3], labels[0]);
}

TEST(VortaneRunTest, StampLayoutsInTheLog) {
  TestEnv env;
  symlink("/nonexistent/device", "com1");
  const std::regex plain(R"(\d+/\d{1,2}/\d{1,2}  \d\d:\d\d:\d\d)");
  const std::regex maxi(R"(\+ \d\d (Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec) \d\d:\d\d:\d\d)");
  const std::string no_driver = " It seems a fossil isn't loaded.. Aborting operations..";

  WriteFile("vortane.cfg", "");
  EXPECT_EQ(RunVortaneBinary({}).exit_code, 7);
  std::vector<std::string> log = LogLines("vortane.log");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_TRUE(std::regex_match(log[0].substr(0, log[0].size() - kBanner.size()), plain)) << log[0];
  EXPECT_TRUE(log[1].ends_with(no_driver));

  WriteFile("vortane.cfg", "MAXILOG\r\n");
  EXPECT_EQ(RunVortaneBinary({}).exit_code, 7);
  log = LogLines("vortane.log");
  ASSERT_EQ(log.size(), 4u);
  EXPECT_TRUE(std::regex_match(log[2].substr(0, log[2].size() - kBanner.size()), maxi)) << log[2];

  // A shared log: the tag in every stamp and no banner.
  WriteFile("vortane.cfg", "MAXILOG shared.log\r\n");
  WriteFile("SHARED.LOG", "other program's line\r\n");
  EXPECT_EQ(RunVortaneBinary({}).exit_code, 7);
  log = LogLines("SHARED.LOG");
  ASSERT_EQ(log.size(), 2u);
  EXPECT_EQ(log[0], "other program's line");
  std::string tagged = log[1].substr(0, log[1].size() - no_driver.size());
  ASSERT_TRUE(tagged.ends_with(" VTN ")) << log[1];
  EXPECT_TRUE(std::regex_match(tagged.substr(0, tagged.size() - 5), maxi)) << log[1];
  EXPECT_TRUE(log[1].ends_with(no_driver));
}

// A BBS folder whose caller, JOHN DOE, has hung up before the call-back: the
// run goes through every step without a carrier, in real time.
void NoCarrierFolder(const std::string& config, const std::string& phone) {
  WriteFile("vortane.cfg", "AREA 201\r\nWAIT 0\r\nRETRY 0\r\n" + config);
  WriteFile("call1.msg", "Hello\r\n");
  WriteFile("sorry.msg", "No long distance\r\n");
  testenv::WriteRecords("lastuser.bbs", {testenv::MakeRecord("JOHN DOE", phone)});
  testenv::WriteRecords("user.bbs", {testenv::MakeRecord("ANN", "(201)555-9999", 5)});
}

// The log's lines without their stamps.
std::vector<std::string> LogMessages() {
  std::vector<std::string> out;
  const std::regex stamp(R"(^\d+/\d+/\d+  \d\d:\d\d:\d\d)");
  for (const std::string& line : LogLines("vortane.log")) out.push_back(std::regex_replace(line, stamp, ""));
  return out;
}

struct NoCarrierPath {
  const char* name;
  std::string config;
  std::string phone;
  std::string files;  // "bad", "dup", "xlat", "ld-list"
  int exit_code;
  std::string line;   // every byte the far side of the line received
  std::vector<std::string> log;
};

void PrintTo(const NoCarrierPath& p, std::ostream* os) { *os << p.name; }

const std::string kChecking = "Checking for dups...Please wait!\n\r";
const std::string kGetReady = "Get ready, we will call you back in a few secs...\n\r";
const std::string kAskNumber =
    "It seems that your phone number was not complete, or in the wrong format.\n\r"
    "Make sure that you use this format, (###)###-####  using the parentheses\n\r" +
    std::string(36, ' ') + "^   ^   ^\n\rwhere needed. Please Re-enter your phone number: \n\rThanks!\n\r";
const std::string kRefusedLd = " Not calling `JOHN DOE' at (201)555-0134, no L.D. !";

const NoCarrierPath kNoCarrierPaths[] = {
    {"NotConnected", "", "(201)555-0134", "xlat", 0,
     kChecking + kGetReady + "ATZ\rATS7=0\rATDT555-0134\rATH1M0\r",
     {kBanner, " ", " Calling back `JOHN DOE' at (201)555-0134.", " Telephone number being dialed is 555-0134.",
      " Retry #1", " Last attempt had no result.", " Failed to Connect!"}},
    // Nobody types the number again (the local console reads an empty line):
    // the caller has hung up, is asked once, keeps the stored number, and is
    // not called back.
    {"HungUpInTheNumberDialogue", "LD\r\n", "555-01", "xlat", 0, kChecking + kAskNumber + kGetReady + "ATH1M0\r",
     {kBanner, " ", " Incomplete number -=> 555-01.", " Complete number ? -=> .", " Failed to Connect!"}},
    {"BadNumber", "", "(201)555-0134", "bad", 3, kChecking,
     {kBanner, " ", " `JOHN DOE' at (201)555-0134,  <-= found in NUMBER.BAD !"}},
    {"Duplicate", "", "(201)555-0134", "dup", 4,
     kChecking + "This phone number is already in use by another user...\n\r",
     {kBanner, " ", " Not calling back `JOHN DOE' at (201)555-0134.",
      " `JOHN DOE' has same phone number as `JANE ROE'."}},
    // Nobody is on line to be told why, so nothing more goes out.
    {"LongDistanceByAreaCode", "AREA 415\r\n", "(201)555-0134", "", 5, kChecking, {kBanner, " ", kRefusedLd}},
    {"LongDistanceByExchangeList", "", "(201)555-0134", "ld-list", 5, kChecking, {kBanner, " ", kRefusedLd}},
    {"NoLastCaller", "INFO nobody.bbs\r\n", "(201)555-0134", "", 1, "",
     {kBanner, " `Nobody.Bbs' not found! Aborting..."}},
};

class NoCarrierRunTest : public ::testing::TestWithParam<NoCarrierPath> {};

// Each path, byte for byte on the line and in the log.
TEST_P(NoCarrierRunTest, FollowsThePath) {
  const NoCarrierPath& p = GetParam();
  TestEnv env;
  FakeModemLine modem;
  NoCarrierFolder(p.config, p.phone);
  if (p.files == "xlat") WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  if (p.files == "bad") WriteFile("number.bad", "(201)555-0134\r\n");
  if (p.files == "dup") testenv::WriteRecords("user.bbs", {testenv::MakeRecord("JANE ROE", p.phone, 3)});
  if (p.files == "ld-list") WriteFile("call_ld.lst", "555 toll call\r\n");
  RunResult r = RunVortaneBinary({}, {.line_fd = modem.fd()});
  EXPECT_EQ(r.exit_code, p.exit_code);
  EXPECT_EQ(r.line, p.line);
  EXPECT_EQ(LogMessages(), p.log);
}

INSTANTIATE_TEST_SUITE_P(VortaneRunTest, NoCarrierRunTest, ::testing::ValuesIn(kNoCarrierPaths),
                         [](const ::testing::TestParamInfo<NoCarrierPath>& i) { return std::string(i.param.name); });

TEST(VortaneRunTest, TerminationSignalEndsThroughTheExitRoutine) {
  TestEnv env;
  FakeModemLine modem;
  NoCarrierFolder("LD\r\n", "555-01");
  WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  RunResult r = RunVortaneBinary({"/D"}, {.line_fd = modem.fd(), .signal_when_sent = SIGTERM});
  EXPECT_EQ(r.exit_code, 128 + SIGTERM);
  // The signal came during the wait after the failed connection was logged;
  // the log says why the run ended there.
  std::vector<std::string> log = LogLines("vortane.log");
  ASSERT_GE(log.size(), 2u);
  EXPECT_TRUE(log[log.size() - 2].ends_with(" Failed to Connect!"));
  EXPECT_TRUE(log.back().ends_with(" Stopped by signal 15 (Terminated).")) << log.back();
}

// /E after a stop: 128 + the signal, also for Ctrl-\ (which then ends the run
// by the signal itself); a SIGKILL leaves the 255 of a run that did not end,
// never an earlier run's 0.
class ErrorlevelAfterStopTest : public ::testing::TestWithParam<std::pair<int, unsigned char>> {};

TEST_P(ErrorlevelAfterStopTest, HoldsTheCode) {
  auto [signo, code] = GetParam();
  TestEnv env;
  FakeModemLine modem;
  NoCarrierFolder("LD\r\n", "555-01");
  WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  WriteFile("VORTEXIT.COM", std::string("\xB8\x00\x4C\xCD\x21", 5));
  RunResult r = RunVortaneBinary({"/E"}, {.line_fd = modem.fd(), .signal_when_sent = signo, .no_core_file = true});
  EXPECT_EQ(signo == SIGTERM ? r.exit_code : r.signal, signo == SIGTERM ? 143 : signo);
  const std::string program{'\xB8', static_cast<char>(code), '\x4C', '\xCD', '\x21'};
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), program);
}

INSTANTIATE_TEST_SUITE_P(VortaneRunTest, ErrorlevelAfterStopTest,
                         ::testing::Values(std::pair<int, unsigned char>{SIGTERM, 143},
                                           std::pair<int, unsigned char>{SIGQUIT, 131},
                                           std::pair<int, unsigned char>{SIGKILL, 255}),
                         [](const auto& i) { return std::string(sigabbrev_np(i.param.first)); });

TEST(VortaneRunTest, ScreenIsDrawnOnATerminalAndLeftClean) {
  TestEnv env;
  FakeModemLine modem;
  testenv::PtyPair terminal;
  NoCarrierFolder("", "(201)555-0134");
  WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  termios before = terminal.Settings();
  RunResult r = RunVortaneBinary(
      {}, {.line_fd = modem.fd(), .terminal = &terminal.slave_path, .terminal_fd = terminal.master});
  EXPECT_EQ(r.exit_code, 0);
  // The double-line frames with their titles, the modem echo and the status line.
  EXPECT_NE(r.screen.find("\xE2\x95\x94\xE2\x95\x90\xE2\x95\x90\xE2\x95\x90"), std::string::npos);
  EXPECT_NE(r.screen.find("\x1b[0;93;40m Modem in/out "), std::string::npos);
  EXPECT_NE(r.screen.find(" Program status "), std::string::npos);
  EXPECT_NE(r.screen.find("Vortane  v2.01"), std::string::npos);
  EXPECT_NE(r.screen.find("Calling back JOHN DOE at 555-0134"), std::string::npos);
  // The run ends with a cleared screen, default colours and the cursor shown,
  // and the terminal's settings as they were.
  EXPECT_TRUE(r.screen.ends_with("\x1b[0m\x1b[H\x1b[2J\x1b[?25h")) << r.screen.substr(r.screen.size() - 40);
  termios after = terminal.Settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
}

// Ctrl-\ (SIGQUIT) ends the run the way the other stop signals do (the log
// line, the terminal's settings, colours and cursor put back), and then by the
// signal itself; but the run holds the caller's password, so no core dump is
// made of it, even where core files are allowed.
TEST(VortaneRunTest, QuitSignalPutsTheTerminalBackThenEndsByTheSignal) {
  TestEnv env;
  FakeModemLine modem;
  testenv::PtyPair terminal;
  NoCarrierFolder("", "(201)555-0134");
  WriteFile("callxlat.txt", "1-201-\r\n1- 1- $\r\n");
  termios before = terminal.Settings();
  RunResult r = RunVortaneBinary({"/D"}, {.line_fd = modem.fd(),
                                          .signal_when_sent = SIGQUIT,
                                          .terminal = &terminal.slave_path,
                                          .terminal_fd = terminal.master,
                                          .core_files = true});
  EXPECT_EQ(r.signal, SIGQUIT) << "exit code " << r.exit_code;
  EXPECT_FALSE(r.core_dumped);
  std::vector<std::string> log = LogLines("vortane.log");
  ASSERT_FALSE(log.empty());
  EXPECT_TRUE(log.back().ends_with(" Stopped by signal 3 (Quit).")) << log.back();
  // Default colours, the cursor below the screen, which stays visible, and shown.
  size_t restore = r.screen.rfind("\x1b[0m\x1b[25;1H");
  ASSERT_NE(restore, std::string::npos) << r.screen.substr(r.screen.size() - 40);
  std::string rest = r.screen.substr(restore + strlen("\x1b[0m\x1b[25;1H"));
  std::erase(rest, '\r');  // the terminal's own line-end handling adds some
  EXPECT_EQ(rest, "\n\x1b[?25h");
  termios after = terminal.Settings();
  EXPECT_EQ(after.c_lflag, before.c_lflag);
  EXPECT_EQ(after.c_iflag, before.c_iflag);
  for (const std::string& name : testenv::FolderNames()) EXPECT_FALSE(name.starts_with("core")) << name;
}

}  // namespace
}  // namespace vortane
