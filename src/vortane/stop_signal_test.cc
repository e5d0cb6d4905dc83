// SIGTERM, SIGHUP, SIGINT and SIGQUIT while a run waits: in the greeting's
// pause, at the ENTER pause, for the dial-back's result, for the answer to the
// name question and during a password attempt. Each kind of wait is held by a
// scenario of vortsim paced to the wall clock, and the four signals go to four
// runs at once. The run ends with 128 + the signal (SIGQUIT: by the signal
// itself, as its default action asks, after the same end), the log says why,
// the terminal is put back, the port is released, the line dropped only once
// a dial command has gone out, and the caller's record is as it was.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <set>
#include <vector>

#include "platform/pty_test_support.h"
#include "platform/child_test_support.h"
#include "console/console_test_support.h"
#include "sim/demo_records.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::FolderNames;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

const std::string kEnter = "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n";
const std::string kConnects = "dial 0 echo, 1000 result \"CONNECT 2400\", 1500 carrier\n";

struct Wait {
  const char* name;
  std::string scenario;
  std::string marker;    // in the trace once the run is in the wait
  std::string sent_end;  // the last bytes the run sent before it waits
  int wait_ms;           // how long the wait lasts
  bool carrier;          // the caller is on line during the wait
  bool dialled;          // a dial command has gone out: the stop hangs up
};

void PrintTo(const Wait& w, std::ostream* os) { *os << w.name; }

const Wait kWaits[] = {
    {"Greeting", "carrier\n", "Sending \xAEVortane", "Vortane  v2.01\xEE\n\r\n\r", 5000, true, false},
    {"EnterPause", "carrier\n", "press_enter", "Press ENTER to continue...\r", 30000, true, false},
    {"DialBack", "carrier\n" + kEnter + "dial\n", "Sending \xAE" "ATDT", "ATDT555-0134\r", 20000, false, true},
    {"NameQuestion", "carrier\n" + kEnter + kConnects, "[y,n] ? \xAF", "[y,n] ? ", 20000, true, true},
    {"PasswordAttempt", "carrier\n" + kEnter + kConnects + "when \"[y,n] ? \" after 500 send \"Y\"\n",
     "password: \xAF", "Please enter your password: ", 20000, true, true},
};

struct Stop {
  int signo;
  const char* name;     // in the log
  const char* signame;  // in the report
};

const Stop kStops[] = {{SIGTERM, "Terminated", "SIGTERM"},
                       {SIGHUP, "Hangup", "SIGHUP"},
                       {SIGINT, "Interrupt", "SIGINT"},
                       {SIGQUIT, "Quit", "SIGQUIT"}};

// A BBS folder whose caller's number needs no repair, so a run that is
// stopped before the end writes no record.
void Folder(const std::string& dir, const std::string& scenario) {
  fs::create_directory(dir);
  WriteFile(dir + "/vortane.cfg",
            "USERFILE user.bbs\r\nINFO lastuser.bbs\r\nLEVEL 20\r\nWAIT 20\r\nAREA 514\r\nRETRY 1\r\nKEYS 6\r\n");
  for (const char* f : {"call1.msg", "call2.msg", "callxlat.txt"})
    fs::copy(std::string(VORTANE_SOURCE_DIR "/demo/") + f, dir + "/" + f);
  std::string error;
  ASSERT_TRUE(WriteDemoRecords(dir, &error)) << error;
  UserRecord caller = DemoCaller();
  StoreText(&caller, field::kPhone, "(514)555-0134");
  WriteFile(dir + "/lastuser.bbs", std::string(reinterpret_cast<const char*>(caller.bytes.data()), kRecordSize));
  WriteFile(dir + "/story.scn", scenario);
}

struct TranscriptLine {
  int64_t ms;
  std::string what;
};

std::vector<TranscriptLine> Transcript(const std::string& path) {
  static const std::regex line(R"(^ *(\d+)\.(\d{3})  (.*)$)");
  std::vector<TranscriptLine> out;
  std::string all = ReadFile(path);
  size_t start = 0, end;
  while ((end = all.find('\n', start)) != std::string::npos) {
    std::string text = all.substr(start, end - start);
    std::smatch m;
    if (std::regex_match(text, m, line)) out.push_back({std::stoll(m[1]) * 1000 + std::stoll(m[2]), m[3]});
    start = end + 1;
  }
  return out;
}

struct Rehearsal {
  std::string dir;
  Stop stop;
  testenv::PtyPair terminal;
  std::string screen;
  pid_t pid = -1;
  bool signalled = false;
  testenv::ChildEnd end;
};

class StopSignalTest : public ::testing::TestWithParam<Wait> {};

TEST_P(StopSignalTest, EndsTheRunAndReleasesTheLine) {
  const Wait& w = GetParam();
  TestEnv env;
  std::vector<Rehearsal> runs(std::size(kStops));
  for (size_t i = 0; i < runs.size(); ++i) {
    Rehearsal& r = runs[i];
    r.dir = env.dir() + "/" + kStops[i].signame;
    r.stop = kStops[i];
    Folder(r.dir, w.scenario);
    ASSERT_TRUE(r.terminal.ok());
    termios raw = r.terminal.Settings();
    raw.c_oflag &= ~OPOST;  // what the program writes arrives as it is
    r.terminal.Set(raw);
  }
  const std::string record = ReadFile(runs[0].dir + "/lastuser.bbs");
  const std::set<std::string> before = FolderNames(runs[0].dir);
  const termios terminal_before = runs[0].terminal.Settings();

  for (Rehearsal& r : runs) {
    testenv::ChildOptions opt;
    opt.dir = r.dir;
    opt.input_fd = r.terminal.slave;
    opt.output_fd = r.terminal.slave;
    opt.no_core_file = true;
    r.pid = testenv::StartChild(VORTSIM_BIN, {"--real-time", "--sent", "sent.bin", "--transcript", "line.txt",
                                              "story.scn", "/D"},
                                opt);
    ASSERT_GT(r.pid, 0);
  }
  // Each run gets its signal as soon as its trace shows it in the wait.
  const int64_t deadline = testenv::WallMs() + 60000;
  for (size_t left = runs.size(); left > 0 && testenv::WallMs() < deadline;) {
    std::vector<pollfd> p;
    for (Rehearsal& r : runs) p.push_back({r.terminal.master, POLLIN, 0});
    poll(p.data(), p.size(), 10);
    left = 0;
    for (Rehearsal& r : runs) {
      testenv::ReadAvailable(r.terminal.master, &r.screen);
      if (r.end.ended) continue;
      if (!r.signalled && ReadFile(r.dir + "/vortane.deb").find(w.marker) != std::string::npos) {
        kill(r.pid, r.stop.signo);
        r.signalled = true;
      }
      int status = 0;
      if (waitpid(r.pid, &status, WNOHANG) == r.pid) {
        r.end.ended = true;
        r.end.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        r.end.signal = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
      } else {
        ++left;
      }
    }
  }

  for (Rehearsal& r : runs) {
    SCOPED_TRACE(r.stop.signame);
    // What reached the terminal between the last read and the end.
    testenv::ReadAvailable(r.terminal.master, &r.screen, 50);
    if (!r.end.ended) {
      kill(r.pid, SIGKILL);
      waitpid(r.pid, nullptr, 0);
    }
    ASSERT_TRUE(r.end.ended) << "still running";
    ASSERT_TRUE(r.signalled) << "never reached the wait";
    if (r.stop.signo == SIGQUIT) {
      EXPECT_EQ(r.end.signal, SIGQUIT) << "exit code " << r.end.exit_code;
    } else {
      EXPECT_EQ(r.end.exit_code, 128 + r.stop.signo);
    }
    // The log says why the run ended.
    const std::string log = ReadFile(r.dir + "/vortane.log");
    EXPECT_TRUE(log.ends_with(" Stopped by signal " + std::to_string(r.stop.signo) + " (" + r.stop.name + ").\r\n"))
        << log;
    // The terminal put back (colours, the cursor below the screen and shown)
    // before the report.
    const std::string report = "Exit code " + std::to_string(128 + r.stop.signo) + ": stopped by signal " +
                               std::to_string(r.stop.signo) + " (" + r.stop.signame + ").";
    EXPECT_NE(r.screen.find("\x1b[0m\x1b[25;1H\r\n\x1b[?25h" + report), std::string::npos)
        << r.screen.substr(r.screen.size() > 300 ? r.screen.size() - 300 : 0);
    const termios after = r.terminal.Settings();
    EXPECT_EQ(after.c_lflag, terminal_before.c_lflag);
    EXPECT_EQ(after.c_iflag, terminal_before.c_iflag);
    // Stopped in the wait, right after what it sent last; then the port was
    // released. Before the first dial command nothing else happened on the
    // line: no DTR drop, no hang-up. After it, DTR was dropped, so the modem
    // does not dial on (or stay on line with whoever answered), and held down
    // a second before the release.
    EXPECT_TRUE(ReadFile(r.dir + "/sent.bin").ends_with(w.sent_end));
    std::vector<TranscriptLine> t = Transcript(r.dir + "/line.txt");
    ASSERT_FALSE(t.empty());
    EXPECT_EQ(t.back().what, "release");
    size_t last_sent = 0;
    for (size_t i = 0; i < t.size(); ++i)
      if (t[i].what.starts_with("sent ")) last_sent = i;
    EXPECT_LT(t.back().ms - t[last_sent].ms, w.wait_ms + (w.dialled ? 1000 : 0));
    std::vector<std::string> after_last_sent;
    for (size_t i = last_sent + 1; i < t.size(); ++i) {
      if (t[i].what.starts_with("DTR") || t[i].what.starts_with("carrier")) after_last_sent.push_back(t[i].what);
    }
    std::vector<std::string> hang_up;
    if (w.dialled) hang_up.push_back("DTR off");
    if (w.dialled && w.carrier) hang_up.push_back("carrier off (DTR drop)");
    EXPECT_EQ(after_last_sent, hang_up);
    if (w.dialled) {
      EXPECT_GE(t.back().ms - t[last_sent + 1].ms, 1000) << "DTR held down a second";
    }
    std::string carrier;
    for (size_t i = 0; i <= last_sent; ++i)
      if (t[i].what.starts_with("carrier ")) carrier = t[i].what;
    EXPECT_EQ(carrier.starts_with("carrier on"), w.carrier) << carrier;
    // No record written, and nothing left in the folder but the run's own files.
    EXPECT_TRUE(ReadFile(r.dir + "/lastuser.bbs") == record);
    std::set<std::string> want = before;
    want.insert({"vortane.log", "vortane.deb", "sent.bin", "line.txt"});
    EXPECT_EQ(FolderNames(r.dir), want);
  }
}

INSTANTIATE_TEST_SUITE_P(StopSignalTest, StopSignalTest, ::testing::ValuesIn(kWaits),
                         [](const ::testing::TestParamInfo<Wait>& i) { return std::string(i.param.name); });

}  // namespace
}  // namespace vortane
