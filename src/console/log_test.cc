#include "console/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "sim/virtual_clock.h"
#include "console/state_test_support.h"
#include "console/write_fault.h"
#include "platform/child_test_support.h"
#include "platform/process.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;

TEST(LogTest, StampLayouts) {
  TestEnv env;
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  SetClock(&clock);
  EXPECT_EQ(LogStamp(), "91/3/5  14:02:09");
  g_log.settings.maxi_log = true;
  EXPECT_EQ(LogStamp(), "+ 05 Mar 14:02:09");
  g_log.settings.shared_log = true;
  EXPECT_EQ(LogStamp(), "+ 05 Mar 14:02:09 VTN ");
  // The tag belongs to the day-and-month style only.
  g_log.settings.maxi_log = false;
  EXPECT_EQ(LogStamp(), "91/3/5  14:02:09");
}

// A clock that moves on by one second every time it is read, from the last
// second of a year.
class TickingClock : public Clock {
 public:
  DosDateTime Now() override {
    return reads_++ == 0 ? DosDateTime{1999, 12, 31, 23, 59, 59} : DosDateTime{2000, 1, 1, 0, 0, 0};
  }
  int64_t NowMs() override { return 0; }
  bool Delay(int) override { return false; }
  bool IdleUntil(int64_t, Keyboard*) override { return false; }
  bool AwaitRoom(int, int64_t) override { return false; }

 private:
  int reads_ = 0;
};

// A stamp taken at midnight is one moment: the date and the time of one
// reading of the clock.
TEST(LogTest, AStampReadsTheClockOnce) {
  TestEnv env;
  for (bool maxi : {false, true}) {
    TickingClock clock;
    SetClock(&clock);
    g_log.settings.maxi_log = maxi;
    EXPECT_EQ(LogStamp(), maxi ? "+ 31 Dec 23:59:59" : "99/12/31  23:59:59");
  }
  SetClock(nullptr);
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
  g_log.settings.maxi_log = true;
  EXPECT_EQ(LogStamp(), "+ 25 Dec 08:00:00");
}

// Lines held before the log opens all reach it once it is open, in order and
// stamped then: the configuration reader's hundred named lines and the one
// that names the rest, behind one held before the reading.
TEST(LogTest, HeldLinesAllReachTheLog) {
  TestEnv env;
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  SetClock(&clock);
  std::string want;
  for (int i = 1; i <= 102; ++i) {
    LogLater(" held " + std::to_string(i));
    want += "91/3/5  14:02:09 held " + std::to_string(i) + "\r\n";
  }
  EXPECT_FALSE(testenv::FileExists("vortane.log"));
  ASSERT_FALSE(OpenLog());
  LogHeldLines();
  CloseLog();
  EXPECT_EQ(ReadFile("vortane.log"), want);
}

TEST(LogTest, LinesAreAppendedAndNeverForged) {
  TestEnv env;
  testenv::WriteFile("vortane.log", "old line\r\n");
  EXPECT_FALSE(OpenTrace());
  EXPECT_FALSE(OpenLog());
  // Whatever the source (a record's field, a table's line, what a caller
  // typed), every control character becomes a blank and the length stays;
  // printable bytes and those of code page 437 above 7Fh are kept.
  struct Case {
    const char* what;
    std::string text;
    std::string written;
  };
  std::string every_control;
  for (int c = 0; c < 0x20; ++c) every_control += static_cast<char>(c);
  every_control += '\x7F';
  const std::vector<Case> cases = {
      {"NULs of a fixed field", std::string(" name \0\0X", 9), " name   X"},
      {"a CR and an LF", " a\rb\nc", " a b c"},
      {"an escape sequence", " 555\x1B[1A\x1B[2K01", " 555 [1A [2K01"},
      {"every control character", every_control, std::string(33, ' ')},
      {"printable and code page 437", " ~ v2.01\xEE \x80\xFF", " ~ v2.01\xEE \x80\xFF"},
  };
  std::string log = "old line\r\n";
  std::string trace = ReadFile("vortane.deb");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    LogWrite(c.text);
    TraceWrite(c.text);
    log += c.written + "\r\n";
    trace += c.written + "\r\n";
  }
  CloseLog();
  CloseTrace();
  EXPECT_EQ(ReadFile("vortane.log"), log);
  EXPECT_EQ(ReadFile("vortane.deb"), trace);
}

// A run killed in the middle of a line left it cut: the next run ends it
// before its own first line, in its own log and in the trace, never in a log
// shared with other programs.
TEST(LogTest, CutLastLineIsEndedFirst) {
  TestEnv env;
  testenv::WriteFile("vortane.log", "91/3/5  12:00:00 Calling ba");
  testenv::WriteFile("vortane.deb", "=====\r\nSending \xAEHel");
  EXPECT_FALSE(OpenTrace());
  EXPECT_FALSE(OpenLog());
  LogWrite(" next");
  CloseLog();
  CloseTrace();
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  EXPECT_TRUE(ReadFile("vortane.deb").starts_with("=====\r\nSending \xAEHel\r\n" + std::string(46, '=') + "\r\n"));
  // A log that ends whole, or is shared, gets nothing more.
  EXPECT_FALSE(OpenLog());
  CloseLog();
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  testenv::WriteFile("shared.log", "BBS line in pieces");
  g_log.settings.file_name = "shared.log";
  g_log.settings.shared_log = true;
  EXPECT_FALSE(OpenLog());
  CloseLog();
  EXPECT_EQ(ReadFile("shared.log"), "BBS line in pieces");
}

TEST(LogTest, LogFileFoundInAnyCase) {
  TestEnv env;
  testenv::WriteFile("VORTANE.LOG", "");
  EXPECT_FALSE(OpenLog());
  LogWrite("x");
  CloseLog();
  EXPECT_EQ(ReadFile("VORTANE.LOG"), "x\r\n");
  EXPECT_FALSE(testenv::FileExists("vortane.log"));
}

TEST(LogTest, TraceHeaders) {
  TestEnv env;
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  SetClock(&clock);
  g_log.settings.maxi_log = true;  // the header stamp is always the plain one
  EXPECT_FALSE(OpenTrace());
  TraceWrite("line");
  CloseTrace();
  EXPECT_FALSE(OpenTrace());
  CloseTrace();
  std::string r47(47, '='), r46(46, '=');
  EXPECT_EQ(ReadFile("vortane.deb"), r47 + "\r\n91/3/5  14:02:09  Creating debug file.\r\n" + r47 + "\r\nline\r\n" +
                                         r46 + "\r\n91/3/5  14:02:09  Appending existing debug file.\r\n" + r46 +
                                         "\r\n");
}

// Made by a run as root in the BBS's folder, the log and the trace are the
// folder owner's; a log that is there keeps its owner.
TEST(LogTest, FilesMadeByRootAreTheFolderOwners) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TestEnv env;
  mkdir("bbs", 0755);
  ASSERT_EQ(chown("bbs", testenv::kNobody, testenv::kNobody), 0);
  ASSERT_EQ(chdir("bbs"), 0);
  testenv::WriteFile("shared.log", "");  // root's
  for (const char* name : {"vortane.log", "shared.log"}) {
    g_log.settings.file_name = name;
    EXPECT_FALSE(OpenLog());
    CloseLog();
  }
  EXPECT_FALSE(OpenTrace());
  CloseTrace();
  struct stat st{};
  for (const char* name : {"vortane.log", "vortane.deb"}) {
    ASSERT_EQ(stat(name, &st), 0) << name;
    EXPECT_EQ(st.st_uid, testenv::kNobody) << name;
    EXPECT_EQ(st.st_gid, testenv::kNobody) << name;
  }
  ASSERT_EQ(stat("shared.log", &st), 0);
  EXPECT_EQ(st.st_uid, 0u);
  ASSERT_EQ(chdir(".."), 0);
}

TEST(LogTest, TraceIsSilentWhenClosed) {
  TestEnv env;
  TraceWrite("nothing");
  EXPECT_FALSE(testenv::FileExists("vortane.deb"));
}

TEST(LogTest, UnwritableLogIsAnIoErrorStop) {
  TestEnv env;
  mkdir("vortane.log", 0755);  // a directory cannot be opened for appending
  EXPECT_EQ(OpenLog(), IoFault("vortane.log", EISDIR));
}

// A line that cannot be written is kept as the write fault (the first one),
// and nothing more is written until it has been taken.
TEST(LogTest, AFailedWriteIsKeptUntilTaken) {
  TestEnv env;
  ASSERT_FALSE(OpenLog());
  ASSERT_FALSE(OpenTrace());
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, g_log.trace_fd);
  close(full);
  TraceWrite("lost");
  EXPECT_EQ(KeptWriteFault(), IoFault("vortane.deb", ENOSPC));
  EXPECT_EQ(PendingFault(), IoFault("vortane.deb", ENOSPC));
  LogWrite(" not written");
  EXPECT_EQ(testenv::ReadFile("vortane.log").find("not written"), std::string::npos);
  ClearWriteFault();
  TraceWrite("lost too");
  LogWrite(" still written");
  EXPECT_EQ(KeptWriteFault(), IoFault("vortane.deb", ENOSPC));
  ClearWriteFault();
  LogWrite(" still written");
  EXPECT_TRUE(testenv::ReadFile("vortane.log").ends_with(" still written\r\n"));
}

// A FIFO that nobody reads would hold the open for ever: it is an I/O error
// at once. One that is read is no file either: nothing is written into it.
TEST(LogTest, FifoWithoutAReaderIsAnIoErrorStop) {
  TestEnv env;
  ASSERT_EQ(mkfifo("vortane.log", 0644), 0);
  EXPECT_EQ(OpenLog(), IoFault("vortane.log", ENXIO));
  int reader = open("vortane.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenLog(), WithNote(IoFault("vortane.log", EINVAL),
                                "vortane.log is not a regular file: the log and the trace are written only to files"));
  EXPECT_EQ(g_log.log_fd, -1);
  char buf[64] = {};
  EXPECT_LE(read(reader, buf, sizeof buf), 0);
  close(reader);
}

}  // namespace
}  // namespace vortane
