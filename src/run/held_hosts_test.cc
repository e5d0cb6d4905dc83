// /H with the built vortane under a stand-in emulator that holds the line open
// and reads it all the while (run/emulator_test_support.h): held, the emulator reads
// nothing while the run has the line, every modem reply reaches the run, and
// the emulator runs again within a second of the run's end, however it ends.
#include "run/held_hosts.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "core/record_test_support.h"
#include "platform/device_lock.h"
#include "platform/proc_info.h"
#include "run/emulator_test_support.h"
#include "run/real_line_test_support.h"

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

struct Case {
  const char* name;
  bool hold;
  int signal;  // sent to the run once it has dialled; 0 for none
  int exit_code;
};

// Each a whole run, side by side under make test. Without /H the stand-in
// takes the modem's replies, so the case shows it is a real competitor.
const Case kCases[] = {
    {"HeldRunEndsByItself", true, 0, 0},
    {"HeldRunGetsSigterm", true, SIGTERM, 128 + SIGTERM},
    {"HeldRunGetsSigquit", true, SIGQUIT, -1},
    {"HeldRunGetsSigkill", true, SIGKILL, -1},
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
  StandInEmulator emulator(line.pty().slave_path, [&] { return line.Start(args, opt); });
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
      kill(run, c.signal);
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
    EXPECT_EQ(s.bytes_in_run, 0) << "the emulator read the line during the run";
    const std::string trace = ReadFile("vortane.deb");
    const std::string who = "process " + std::to_string(emulator.pid()) + " (" + testenv::kEmulatorName + ")";
    EXPECT_TRUE(Has(trace, who + " held off the line")) << trace;
    EXPECT_EQ(Has(trace, who + " continued"), c.signal != SIGKILL) << trace;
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
