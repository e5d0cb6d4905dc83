#include "console/log.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "console/console_test_support.h"
#include "console/write_fault.h"
#include "platform/child_test_support.h"
#include "platform/process.h"
#include "sim/virtual_clock.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::ReadFile;
using testenv::TestEnv;

TEST(LogTest, StampLayouts) {
  ConsoleTestEnv env;
  Console& console = env.console();
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  console.clock = &clock;
  EXPECT_EQ(LogStamp(console), "91/3/5  14:02:09");
  console.log.settings.maxi_log = true;
  EXPECT_EQ(LogStamp(console), "+ 05 Mar 14:02:09");
  console.log.settings.shared_log = true;
  EXPECT_EQ(LogStamp(console), "+ 05 Mar 14:02:09 VTN ");
  // The tag belongs to the day-and-month style only.
  console.log.settings.maxi_log = false;
  EXPECT_EQ(LogStamp(console), "91/3/5  14:02:09");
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
  ConsoleTestEnv env;
  Console& console = env.console();
  for (bool maxi : {false, true}) {
    TickingClock clock;
    console.clock = &clock;
    console.log.settings.maxi_log = maxi;
    EXPECT_EQ(LogStamp(console), maxi ? "+ 31 Dec 23:59:59" : "99/12/31  23:59:59");
  }
}

TEST(LogTest, YearsAndPadding) {
  ConsoleTestEnv env;
  Console& console = env.console();
  const std::pair<DosDateTime, const char*> cases[] = {
      {{1999, 12, 31, 23, 59, 59}, "99/12/31  23:59:59"},
      {{2000, 1, 1, 0, 0, 0}, "100/1/1  00:00:00"},
      {{2024, 10, 9, 9, 5, 1}, "124/10/9  09:05:01"},
  };
  for (auto& [t, want] : cases) {
    VirtualClock clock(t);
    console.clock = &clock;
    EXPECT_EQ(LogStamp(console), want);
  }
  VirtualClock clock(DosDateTime{2024, 12, 25, 8, 0, 0});
  console.clock = &clock;
  console.log.settings.maxi_log = true;
  EXPECT_EQ(LogStamp(console), "+ 25 Dec 08:00:00");
}

// Lines held before the log opens all reach it once it is open, in order and
// stamped then: the configuration reader's hundred named lines and the one
// that names the rest, behind one held before the reading.
TEST(LogTest, HeldLinesAllReachTheLog) {
  ConsoleTestEnv env;
  Console& console = env.console();
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  console.clock = &clock;
  std::string want;
  for (int i = 1; i <= 102; ++i) {
    LogLater(console, " held " + std::to_string(i));
    want += "91/3/5  14:02:09 held " + std::to_string(i) + "\r\n";
  }
  EXPECT_FALSE(testenv::FileExists("vortane.log"));
  ASSERT_FALSE(OpenLog(console));
  LogHeldLines(console);
  CloseLog(console);
  EXPECT_EQ(ReadFile("vortane.log"), want);
}

TEST(LogTest, LinesAreAppendedAndNeverForged) {
  ConsoleTestEnv env;
  Console& console = env.console();
  testenv::WriteFile("vortane.log", "old line\r\n");
  EXPECT_FALSE(OpenTrace(console));
  EXPECT_FALSE(OpenLog(console));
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
    LogWrite(console, c.text);
    TraceWrite(console, c.text);
    log += c.written + "\r\n";
    trace += c.written + "\r\n";
  }
  CloseLog(console);
  CloseTrace(console);
  EXPECT_EQ(ReadFile("vortane.log"), log);
  EXPECT_EQ(ReadFile("vortane.deb"), trace);
}

// A run killed in the middle of a line left it cut: the next run ends it
// before its own first line, in its own log and in the trace, never in a log
// shared with other programs.
TEST(LogTest, CutLastLineIsEndedFirst) {
  ConsoleTestEnv env;
  Console& console = env.console();
  testenv::WriteFile("vortane.log", "91/3/5  12:00:00 Calling ba");
  testenv::WriteFile("vortane.deb", "=====\r\nSending \xAEHel");
  EXPECT_FALSE(OpenTrace(console));
  EXPECT_FALSE(OpenLog(console));
  LogWrite(console, " next");
  CloseLog(console);
  CloseTrace(console);
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  EXPECT_TRUE(ReadFile("vortane.deb").starts_with("=====\r\nSending \xAEHel\r\n" + std::string(46, '=') + "\r\n"));
  // A log that ends whole, or is shared, gets nothing more.
  EXPECT_FALSE(OpenLog(console));
  CloseLog(console);
  EXPECT_EQ(ReadFile("vortane.log"), "91/3/5  12:00:00 Calling ba\r\n next\r\n");
  testenv::WriteFile("shared.log", "BBS line in pieces");
  console.log.settings.file_name = "shared.log";
  console.log.settings.shared_log = true;
  EXPECT_FALSE(OpenLog(console));
  CloseLog(console);
  EXPECT_EQ(ReadFile("shared.log"), "BBS line in pieces");
}

TEST(LogTest, LogFileFoundInAnyCase) {
  ConsoleTestEnv env;
  Console& console = env.console();
  testenv::WriteFile("VORTANE.LOG", "");
  EXPECT_FALSE(OpenLog(console));
  LogWrite(console, "x");
  CloseLog(console);
  EXPECT_EQ(ReadFile("VORTANE.LOG"), "x\r\n");
  EXPECT_FALSE(testenv::FileExists("vortane.log"));
}

TEST(LogTest, TraceHeaders) {
  ConsoleTestEnv env;
  Console& console = env.console();
  VirtualClock clock(DosDateTime{1991, 3, 5, 14, 2, 9});
  console.clock = &clock;
  console.log.settings.maxi_log = true;  // the header stamp is always the plain one
  EXPECT_FALSE(OpenTrace(console));
  TraceWrite(console, "line");
  CloseTrace(console);
  EXPECT_FALSE(OpenTrace(console));
  CloseTrace(console);
  std::string r47(47, '='), r46(46, '=');
  EXPECT_EQ(ReadFile("vortane.deb"), r47 + "\r\n91/3/5  14:02:09  Creating debug file.\r\n" + r47 + "\r\nline\r\n" +
                                         r46 + "\r\n91/3/5  14:02:09  Appending existing debug file.\r\n" + r46 +
                                         "\r\n");
}

// Made by a run as root in the BBS's folder, the log and the trace are the
// folder owner's; a log that is there keeps its owner.
TEST(LogTest, FilesMadeByRootAreTheFolderOwners) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  ConsoleTestEnv env;
  Console& console = env.console();
  mkdir("bbs", 0755);
  ASSERT_EQ(chown("bbs", testenv::kNobody, testenv::kNobody), 0);
  ASSERT_EQ(chdir("bbs"), 0);
  testenv::WriteFile("shared.log", "");  // root's
  for (const char* name : {"vortane.log", "shared.log"}) {
    console.log.settings.file_name = name;
    EXPECT_FALSE(OpenLog(console));
    CloseLog(console);
  }
  EXPECT_FALSE(OpenTrace(console));
  CloseTrace(console);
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
  ConsoleTestEnv env;
  Console& console = env.console();
  TraceWrite(console, "nothing");
  EXPECT_FALSE(testenv::FileExists("vortane.deb"));
}

TEST(LogTest, UnwritableLogIsAnIoErrorStop) {
  ConsoleTestEnv env;
  Console& console = env.console();
  mkdir("vortane.log", 0755);  // a directory cannot be opened for appending
  EXPECT_EQ(OpenLog(console), IoFault("vortane.log", EISDIR));
}

// A line that cannot be written is kept as the write fault (the first one),
// and nothing more is written until it has been taken.
TEST(LogTest, AFailedWriteIsKeptUntilTaken) {
  ConsoleTestEnv env;
  Console& console = env.console();
  ASSERT_FALSE(OpenLog(console));
  ASSERT_FALSE(OpenTrace(console));
  int full = open("/dev/full", O_WRONLY);
  ASSERT_GE(full, 0);
  dup2(full, console.log.trace_fd);
  close(full);
  TraceWrite(console, "lost");
  EXPECT_EQ(KeptWriteFault(console), IoFault("vortane.deb", ENOSPC));
  EXPECT_EQ(PendingFault(console), IoFault("vortane.deb", ENOSPC));
  LogWrite(console, " not written");
  EXPECT_EQ(testenv::ReadFile("vortane.log").find("not written"), std::string::npos);
  ClearWriteFault(console);
  TraceWrite(console, "lost too");
  LogWrite(console, " still written");
  EXPECT_EQ(KeptWriteFault(console), IoFault("vortane.deb", ENOSPC));
  ClearWriteFault(console);
  LogWrite(console, " still written");
  EXPECT_TRUE(testenv::ReadFile("vortane.log").ends_with(" still written\r\n"));
}

// A FIFO that nobody reads would hold the open for ever: it is an I/O error
// at once. One that is read is no file either: nothing is written into it.
TEST(LogTest, FifoWithoutAReaderIsAnIoErrorStop) {
  ConsoleTestEnv env;
  Console& console = env.console();
  ASSERT_EQ(mkfifo("vortane.log", 0644), 0);
  EXPECT_EQ(OpenLog(console), IoFault("vortane.log", ENXIO));
  int reader = open("vortane.log", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(OpenLog(console),
            WithNote(IoFault("vortane.log", EINVAL),
                     "vortane.log is not a regular file: the log and the trace are written only to files"));
  EXPECT_EQ(console.log.log_fd, -1);
  char buf[64] = {};
  EXPECT_LE(read(reader, buf, sizeof buf), 0);
  close(reader);
}

}  // namespace
}  // namespace vortane
