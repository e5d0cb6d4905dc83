// /H with the built vortane under a stand-in emulator that holds the line open
// and reads it all the while (vortane/emulator_test_support.h): held, the emulator reads
// nothing while the run has the line, every modem reply reaches the run, and
// the emulator runs again within a second of the run's end, however it ends:
// the run's whole process group killed, or the guard killed before the run.
// An emulator that gives the run a terminal of its own gets nothing of the
// screen there, and the run is not held up by it.
#include "vortane/held_hosts.h"

#include <gtest/gtest.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "platform/proc_info.h"
#include "vortane/emulator_test_support.h"
#include "vortane/real_line_test_support.h"

#include <functional>
#include <vector>

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::RealLine;
using testenv::StandInEmulator;
using testenv::TestModem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Ended: gone, or a zombie its parent has not waited for yet.
bool Ended(pid_t pid) {
  std::string stat;
  if (!ReadSmallFile("/proc/" + std::to_string(pid) + "/stat", 512, &stat)) return true;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The children of `pid` (the /H guard is the run's only one).
std::vector<pid_t> ChildrenOf(pid_t pid) {
  std::vector<pid_t> children;
  DIR* dir = opendir("/proc");
  if (!dir) return children;
  while (dirent* e = readdir(dir)) {
    const pid_t p = atoi(e->d_name);
    if (p > 0 && ParentOf(p) == pid) children.push_back(p);
  }
  closedir(dir);
  return children;
}

bool WaitFor(const std::function<bool()>& done, int ms) {
  const int64_t start = testenv::WallMs();
  while (!done()) {
    if (testenv::WallMs() - start > ms) return false;
    usleep(1000);
  }
  return true;
}

struct Case {
  const char* name;
  bool hold;
  int signal;  // sent to the run once it has dialled; 0 for none
  int exit_code;
  bool group = false;        // the run has a process group of its own, and the whole group gets the signal
  bool guard_first = false;  // the guard is killed (SIGKILL) before the run gets the signal
};

// Each a whole run, side by side under make test. Without /H the stand-in
// takes the modem's replies, so the case shows it is a real competitor.
const Case kCases[] = {
    {"HeldRunEndsByItself", true, 0, 0},
    {"HeldRunGetsSigterm", true, SIGTERM, 128 + SIGTERM},
    {"HeldRunGetsSigquit", true, SIGQUIT, -1},
    {"HeldRunGetsSigkill", true, SIGKILL, -1},
    {"HeldRunsGroupGetsSigkill", true, SIGKILL, -1, true},
    {"HeldRunsGuardKilledThenTheRun", true, SIGKILL, -1, false, true},
    {"NotHeld", false, SIGKILL, -1},
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class HeldHostsTest : public ::testing::TestWithParam<Case> {};

TEST_P(HeldHostsTest, TheEmulatorIsHeldOffTheLineAndRunsAgainAfterTheRun) {
  const Case& c = GetParam();
  RealLine line(true);
  line.CloseSlave();
  TestModem modem(line.master(), &line.lines());
  // With a signal to come, the dial goes unanswered until it comes.
  if (c.signal == 0) modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {testenv::kPressEnter, testenv::kConfirmName, testenv::kPassword};
  std::vector<std::string> args = {"/D"};
  if (c.hold) args.push_back("/h");
  testenv::ChildOptions opt;
  opt.output = line.dir() + "/out.txt";
  opt.errors = line.dir() + "/err.txt";
  opt.no_core_file = true;
  opt.new_group = c.group;
  StandInEmulator emulator(line.pty().slave_path, [&](int) { return line.Start(args, opt); });
  ASSERT_GT(emulator.pid(), 0);
  testenv::EmulatorState& s = emulator.state();
  const int64_t start = testenv::WallMs();
  while (s.run_pid == 0 && testenv::WallMs() - start < 5000) usleep(1000);
  const pid_t run = s.run_pid;
  ASSERT_GT(run, 0);

  int64_t signalled_at = 0, ended_at = 0;
  while (testenv::WallMs() - start < 60000) {
    modem.Step();
    if (c.signal && !signalled_at && (!modem.dial_commands().empty() || (!c.hold && s.bytes_in_run > 0))) {
      usleep(300000);
      if (c.guard_first) {
        const std::vector<pid_t> guard = ChildrenOf(run);
        ASSERT_EQ(guard.size(), 1u) << "the run has one child, its guard";
        ASSERT_TRUE(IsStopped(emulator.pid()));
        kill(guard[0], SIGKILL);
        EXPECT_TRUE(WaitFor([&] { return !IsStopped(emulator.pid()); }, 1000))
            << "the run continues the emulator itself once its guard is gone";
        // It writes the trace and the log lines just after; a SIGKILL before
        // them would cut them off, which is no fault of the run.
        WaitFor([] { return Has(ReadFile("vortane.log"), " The /H guard process ended"); }, 2000);
        EXPECT_FALSE(Ended(run)) << "and goes on";
      }
      kill(c.group ? -run : run, c.signal);
      signalled_at = testenv::WallMs();
    }
    if (Ended(run)) {
      ended_at = testenv::WallMs();
      break;
    }
  }
  ASSERT_GT(ended_at, 0) << "the run did not end; the modem heard: " << modem.heard();
  // A stop once the dial has gone out holds DTR low for a second before the
  // run ends; the emulator stays held for it, since the run still has the line.
  if (signalled_at) {
    EXPECT_LT(ended_at - signalled_at, 3000) << "the run ends promptly on the signal";
  }
  while (!s.run_ended && testenv::WallMs() - ended_at < 5000) {
    modem.Step();
    usleep(1000);
  }
  const int64_t back_ms = testenv::WallMs() - ended_at;
  ASSERT_TRUE(s.run_ended) << "the emulator never ran again";
  EXPECT_LT(back_ms, 1000) << "the emulator runs again within a second of the run's end";
  const int status = s.run_status;
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, c.exit_code);

  if (!c.hold) {
    EXPECT_GT(s.bytes_in_run, 0) << "the stand-in competes for the line";
  } else {
    // Once its guard is gone, the emulator runs again and reads the line.
    if (!c.guard_first) {
      EXPECT_EQ(s.bytes_in_run, 0) << "the emulator read the line during the run";
    }
    const std::string trace = ReadFile("vortane.deb");
    const std::string who = "process " + std::to_string(emulator.pid()) + " (" + testenv::kEmulatorName + ")";
    EXPECT_TRUE(Has(trace, who + " held off the line")) << trace;
    EXPECT_EQ(Has(trace, who + " continued"), c.signal != SIGKILL || c.guard_first) << trace;
    if (c.guard_first) {
      EXPECT_TRUE(Has(trace, who + " continued: the /H guard process ended")) << trace;
      EXPECT_TRUE(Has(ReadFile("vortane.log"), " The /H guard process ended: the held processes run again"));
    }
    if (c.signal == 0) {
      EXPECT_EQ(LevelOf(testenv::ReadRecord("lastuser.bbs")), 20) << "every reply reached the run";
    }
  }
  // The emulator reads the line again.
  const int64_t before = s.bytes_read;
  ASSERT_EQ(write(line.master(), "ping", 4), 4);
  const int64_t sent = testenv::WallMs();
  while (s.bytes_read == before && testenv::WallMs() - sent < 1000) usleep(1000);
  EXPECT_GT(s.bytes_read, before);
  EXPECT_FALSE(IsStopped(emulator.pid()));
  unlink((std::string(kLockFolder) + "/" + LockFileName(line.pty().slave_path)).c_str());

}

INSTANTIATE_TEST_SUITE_P(HeldHostsTest, HeldHostsTest, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<Case>& i) { return std::string(i.param.name); });

// Each dial answered by a stream of result lines that are no result, every
// one unlike the one before, so the modem window scrolls and is drawn anew at
// every line, and then NO CARRIER: the screen grows by far more than a
// terminal buffers.
std::string Flood() {
  std::string text;
  for (int i = 0; i < 150; ++i) text += std::string(70, i % 2 ? 'b' : 'a') + "\r\n";
  return text + "NO CARRIER";
}

struct TerminalCase {
  const char* name;
  bool hold;
};
void PrintTo(const TerminalCase& c, std::ostream* os) { *os << c.name; }

class HostTerminalTest : public ::testing::TestWithParam<TerminalCase> {};

// The emulator gives the run its own terminal as standard input, output and
// error. Held, it reads nothing there, and nothing of the screen goes there:
// the run ends by itself. Not held (and not reading the line, so that every
// line of the stream reaches the run), the same run draws its screen there,
// well over 64 KB of it.
TEST_P(HostTerminalTest, TheHeldHostsOwnTerminalGetsNothingAndHoldsNothingUp) {
  const TerminalCase& c = GetParam();
  RealLine line(true);
  line.CloseSlave();
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{300, Flood(), false}, {300, Flood(), false}, {300, Flood(), false}, {300, Flood(), false}};
  modem.replies = {testenv::kPressEnter};
  std::vector<std::string> args = {"/D"};
  if (c.hold) args.push_back("/H");
  testenv::EmulatorOptions options;
  options.own_terminal = true;
  options.reads_line = c.hold;
  StandInEmulator emulator(
      line.pty().slave_path,
      [&](int terminal) {
        testenv::ChildOptions opt;
        opt.input_fd = opt.output_fd = opt.errors_fd = terminal;
        return line.Start(args, opt);
      },
      options);
  ASSERT_GT(emulator.pid(), 0);
  testenv::EmulatorState& s = emulator.state();
  ASSERT_TRUE(WaitFor([&] { return s.run_pid != 0; }, 5000));
  const pid_t run = s.run_pid;
  const int64_t start = testenv::WallMs();
  while (!Ended(run) && testenv::WallMs() - start < 90000) modem.Step();
  ASSERT_TRUE(Ended(run)) << "the run was held up; the modem heard: " << modem.heard();
  ASSERT_TRUE(WaitFor([&] { return s.run_ended != 0; }, 5000));
  const int status = s.run_status;
  EXPECT_EQ(WIFEXITED(status) ? WEXITSTATUS(status) : -1, 0);
  EXPECT_GE(modem.dial_commands().size(), 3u) << "every attempt was dialled";
  usleep(100000);  // what the run wrote last reaches the emulator's reader
  const std::string terminal = s.Terminal();
  const std::string trace = ReadFile("vortane.deb");
  if (c.hold) {
    EXPECT_EQ(terminal.find('\x1b'), std::string::npos) << "the screen reached the emulator's terminal";
    EXPECT_EQ(terminal.find("aaaa"), std::string::npos);
    const std::string who = "process " + std::to_string(emulator.pid()) + " (" + testenv::kEmulatorName + ")";
    for (const char* stream : {"standard input", "standard output", "standard error"})
      EXPECT_TRUE(Has(trace, std::string(stream) + " is the terminal of " + who + ", which /H holds")) << trace;
  } else {
    EXPECT_GT(s.term_bytes, 64 * 1024) << "the run draws well over 64 KB of screen";
    EXPECT_FALSE(Has(trace, "is the terminal of")) << trace;
  }
  unlink((std::string(kLockFolder) + "/" + LockFileName(line.pty().slave_path)).c_str());
}

const TerminalCase kTerminalCases[] = {{"Held", true}, {"NotHeld", false}};
INSTANTIATE_TEST_SUITE_P(HostTerminalTest, HostTerminalTest, ::testing::ValuesIn(kTerminalCases),
                         [](const ::testing::TestParamInfo<TerminalCase>& i) { return std::string(i.param.name); });

// With /H and no process of the run's ancestors on the line, nothing is
// stopped: the test itself (an ancestor) plays the modem throughout.
TEST(HeldHostsWithoutHostTest, NothingIsHeldWithoutAnAncestorOnTheLine) {
  RealLine line(true);
  line.CloseSlave();
  TestModem modem(line.master(), &line.lines());
  modem.dials = {{800, "CONNECT 2400", true}};
  modem.replies = {testenv::kPressEnter, testenv::kConfirmName, testenv::kPassword};
  testenv::ChildEnd end = line.Run({"/H", "/D"}, &modem);
  ASSERT_TRUE(end.ended);
  EXPECT_EQ(end.exit_code, 0) << modem.heard();
  const std::string trace = ReadFile("vortane.deb");
  EXPECT_TRUE(Has(trace, "/H: no process that started this run has com1 -> " + line.pty().slave_path + " open"))
      << trace;
  EXPECT_FALSE(Has(trace, "held off the line"));
}

}  // namespace
}  // namespace vortane
