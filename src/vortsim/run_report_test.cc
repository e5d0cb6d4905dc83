#include "vortsim/run_report.h"

#include <gtest/gtest.h>

#include <fstream>

#include "config/settings.h"
#include "console/log.h"
#include "console/console_test_support.h"
#include "sim/sim_modem.h"
#include "sim/sim_line_test_support.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::TestEnv;
using testenv::WriteFile;

TEST(RunReportTest, ExitMeanings) {
  const std::pair<int, const char*> cases[] = {
      {0, "normal end: validated, hung up while asked for the number, or not connected"},
      {6, "wrong password after the call-back"},
      {7, "the port is not COM1 or COM2, the serial driver is missing, or the carrier never dropped"},
      {100, "an input/output error"},
      {130, "stopped by signal 2 (SIGINT)"},
      {131, "stopped by signal 3 (SIGQUIT)"},
      {143, "stopped by signal 15 (SIGTERM)"},
      {137, "stopped by signal 9"},
      {124, "the rehearsal was stopped: the run was still going after 48 hours of simulated time"},
      {42, "not an exit code of vortane"},
  };
  // The code is added to the message because a failing comparison would otherwise not say which
  // row it was.
  for (const auto& [code, meaning] : cases) EXPECT_EQ(ExitMeaning(code), meaning) << code;
}

// Phone and level are the only things that differ between two of these records, so a comparison
// can yield at most those two lines.
UserRecord Record(const char* phone, int level) {
  UserRecord r{};
  StoreText(&r, field::kName, "MARC TREMBLAY");
  StoreText(&r, field::kPhone, phone);
  StoreText(&r, field::kPassword, "SECRET");
  SetLevel(&r, static_cast<uint16_t>(level));
  return r;
}

TEST(RunReportTest, GathersWhatThisRunWrote) {
  ConsoleTestEnv env;
  Console& console = env.console();
  std::optional<UserRecord> first_read;
  VirtualClock clock;
  SimModem modem(clock);
  clock.AdvanceTo(12250);
  SendText(modem, "ATDT555-0134\r");

  WriteFile("vortane.log", "an older run's line\r\n");
  WatchedLines watched;
  WatchLogLines(console, &watched);
  EXPECT_FALSE(OpenLog(console));
  LogWrite(console, "91/1/1  00:00:00 Calling back `MARC TREMBLAY' at (514)555-0134.");
  // Another node's run writes to the same log meanwhile: its line is not this
  // run's.
  std::ofstream("vortane.log", std::ios::binary | std::ios::app) << "91/1/1  00:00:05 another node's line\r\n";
  LogWrite(console, "91/1/1  00:00:09 \xEE \x1b[31m");
  CloseLog(console);

  // Before the record is read.
  RunFacts facts = GatherRunFacts(0, console, watched, "lastuser.bbs", first_read, modem, 30000);
  std::string report = RunReport(facts);
  EXPECT_EQ(report,
            "Exit code 0: normal end: validated, hung up while asked for the number, or not connected.\n"
            "Simulated time: 30.000 s.\n"
            "Dial commands:\n"
            "  at 12.250 s  ATDT555-0134\n"
            "Log lines written by this run (vortane.log):\n"
            "  91/1/1  00:00:00 Calling back `MARC TREMBLAY' at (514)555-0134.\n"
            "  91/1/1  00:00:09 \u03b5  [31m\n"
            "Last-caller record (lastuser.bbs): record not read.\n");

  // Read, and changed since.
  first_read = Record("514 555 0134", 10);
  UserRecord now = Record("(514)555-0134", 20);
  WriteFile("lastuser.bbs", std::string(reinterpret_cast<const char*>(now.bytes.data()), kRecordSize));
  report = RunReport(GatherRunFacts(6, console, watched, "lastuser.bbs", first_read, modem, 30000));
  EXPECT_NE(report.find("Last-caller record (lastuser.bbs):\n"
                        "  phone: \"514 555 0134\" -> \"(514)555-0134\"\n"
                        "  level: 10 -> 20\n"),
            std::string::npos)
      << report;
  EXPECT_EQ(report.find("SECRET"), std::string::npos);

  // Unchanged, then gone short.
  first_read = now;
  EXPECT_NE(RunReport(GatherRunFacts(0, console, watched, "lastuser.bbs", first_read, modem, 0))
                .find("(lastuser.bbs): unchanged.\n"),
            std::string::npos);
  WriteFile("lastuser.bbs", "short");
  EXPECT_NE(RunReport(GatherRunFacts(0, console, watched, "lastuser.bbs", first_read, modem, 0))
                .find("(lastuser.bbs): cannot be read back: it holds no whole record.\n"),
            std::string::npos);
}

TEST(RunReportTest, ARunThatOpenedNoLog) {
  ConsoleTestEnv env;
  Console& console = env.console();
  VirtualClock clock;
  SimModem modem(clock);
  std::string report = RunReport(GatherRunFacts(2, console, WatchedLines{}, "lastuser.bbs", std::nullopt, modem, 0));
  EXPECT_NE(report.find("Exit code 2: vortane.cfg not found in the current directory.\n"), std::string::npos);
  EXPECT_NE(report.find("Dial commands: none\nLog: not opened by this run.\n"), std::string::npos) << report;
}

}  // namespace
}  // namespace vortane
