#include "console/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "sim/virtual_clock.h"
#include "console/test_state.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;

TEST(LogTest, StampLayouts) {
  TestEnv env;
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  SetClock(&clock);
  EXPECT_EQ(LogStamp(), "91/3/5  14:02:09");
  g_log.MaxiLog = true;
  EXPECT_EQ(LogStamp(), "+ 05 Mar 14:02:09");
  g_log.SharedLog = true;
  EXPECT_EQ(LogStamp(), "+ 05 Mar 14:02:09 VTN ");
  // The tag belongs to the day-and-month style only.
  g_log.MaxiLog = false;
  EXPECT_EQ(LogStamp(), "91/3/5  14:02:09");
}

TEST(LogTest, YearsAndPadding) {
  TestEnv env;
  const std::pair<DosDateTime, const char*> cases[] = {
      {{1999, 12, 31, 23, 59, 59}, "99/12/31  23:59:59"},
      {{2000, 1, 1, 0, 0, 0}, "100/1/1  00:00:00"},
      {{2024, 10, 9, 9, 5, 1}, "124/10/9  09:05:01"},
  };
  for (auto& [t, want] : cases) {
    VirtualClock clock(t);
    SetClock(&clock);
    EXPECT_EQ(LogStamp(), want);
  }
  VirtualClock clock(DosDateTime{2024, 12, 25, 8, 0, 0});
  SetClock(&clock);
  g_log.MaxiLog = true;
  EXPECT_EQ(DatePart(), "+ 25 Dec ");
}

TEST(LogTest, LinesAreAppendedAndNeverForged) {
  TestEnv env;
  testenv::WriteFile("vortane.log", "old line\r\n");
  OpenLog();
  LogWrite(std::string(" name \0X\rY\nZ", 12));
  CloseLog();
  // NUL, CR and LF become blanks; the length stays; the old line is kept.
  EXPECT_EQ(ReadFile("vortane.log"), "old line\r\n name  X Y Z\r\n");
  // Where this run's lines start.
  EXPECT_EQ(g_log.log_start, 10);
}

// A run killed in the middle of a line left it cut: the next run ends it
// before its own first line, in its own log and in the trace, never in a log
// shared with other programs.
TEST(LogTest, CutLastLineIsEndedFirst) {
  TestEnv env;
  testenv::WriteFile("vortane.log", "91/3/5  12:00:00 Calling ba");
  testenv::WriteFile("vortane.deb", "=====\r\nSending \xAEHel");
  OpenTrace();
  OpenLog();
  LogWrite(" next");
  CloseLog();
  CloseTrace();
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  EXPECT_TRUE(ReadFile("vortane.deb").starts_with("=====\r\nSending \xAEHel\r\n" + std::string(46, '=') + "\r\n"));
  // A log that ends whole, or is shared, gets nothing more.
  OpenLog();
  CloseLog();
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  testenv::WriteFile("shared.log", "BBS line in pieces");
  g_log.LogFileName = "shared.log";
  g_log.SharedLog = true;
  OpenLog();
  CloseLog();
  EXPECT_EQ(ReadFile("shared.log"), "BBS line in pieces");
}

TEST(LogTest, LogFileFoundInAnyCase) {
  TestEnv env;
  testenv::WriteFile("VORTANE.LOG", "");
  OpenLog();
  LogWrite("x");
  CloseLog();
  EXPECT_EQ(ReadFile("VORTANE.LOG"), "x\r\n");
  EXPECT_FALSE(testenv::FileExists("vortane.log"));
}

TEST(LogTest, TraceHeaders) {
  TestEnv env;
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  SetClock(&clock);
  g_log.MaxiLog = true;  // the header stamp is always the plain one
  OpenTrace();
  TraceWrite("line");
  CloseTrace();
  OpenTrace();
  CloseTrace();
  std::string r47(47, '='), r46(46, '=');
  EXPECT_EQ(ReadFile("vortane.deb"), r47 + "\r\n91/3/5  14:02:09  Creating debug file.\r\n" + r47 + "\r\nline\r\n" +
                                         r46 + "\r\n91/3/5  14:02:09  Appending existing debug file.\r\n" + r46 +
                                         "\r\n");
}

TEST(LogTest, TraceIsSilentWhenClosed) {
  TestEnv env;
  TraceWrite("nothing");
  EXPECT_FALSE(testenv::FileExists("vortane.deb"));
}

TEST(LogTest, UnwritableLogIsAnIoErrorStop) {
  TestEnv env;
  mkdir("vortane.log", 0755);  // a directory cannot be opened for appending
  EXPECT_EQ(testenv::ExitCodeOf([] { OpenLog(); }), kIoErrorExitCode);
}

// A FIFO that nobody reads would hold the open for ever: it is an I/O error
// at once. One that is read takes the lines.
TEST(LogTest, FifoWithoutAReaderIsAnIoErrorStop) {
  TestEnv env;
  ASSERT_EQ(mkfifo("vortane.log", 0644), 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(testenv::ExitCodeOf([] { OpenLog(); }), kIoErrorExitCode);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "Run-time error: I/O error on vortane.log: No such device or address\n");
  int reader = open("vortane.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  OpenLog();
  LogWrite(" read at the other end");
  char buf[64] = {};
  EXPECT_EQ(read(reader, buf, sizeof buf), 24);
  EXPECT_STREQ(buf, " read at the other end\r\n");
  CloseLog();
  close(reader);
}

}  // namespace
}  // namespace vortane
