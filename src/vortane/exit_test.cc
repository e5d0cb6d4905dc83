// What the exit routine and the I/O error stop leave on standard error.
#include "vortane/exit.h"

#include <fcntl.h>
#include <signal.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include "console/write_fault.h"
#include "console/console_test_support.h"

namespace vortane {
namespace {

using testenv::ConsoleTestEnv;
using testenv::ReadFile;

// Sends one of the process's descriptors to a file while it lives.
class Redirect {
 public:
  Redirect(int fd, const std::string& file) : fd_(fd), saved_(dup(fd)) {
    int to = open(file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(to, fd_);
    close(to);
  }
  ~Redirect() {
    dup2(saved_, fd_);
    close(saved_);
  }

 private:
  int fd_;
  int saved_;
};

// What `fn` writes on standard error, and the code it returns (that of the
// closed process).
std::string StderrOf(const std::function<int()>& fn, int* code) {
  {
    Redirect err(STDERR_FILENO, "stderr.txt");
    *code = fn();
  }
  return ReadFile("stderr.txt");
}

// The messages a run that stops on its last-caller file has shown by then.
void ShowStartUpMessages(Console& console) {
  StatusWrite(console, "\n\r");
  StatusWrite(console, "Reading config file.\n\r");
  StatusWrite(console, "Value out of range, line ignored: WAIT 300\n\r");
  ModemWindowWrite(console, "ATZ\r\n");  // modem traffic is not a message
  StatusWrite(console, "\a`Lastus01.bbs' not found! Aborting...\n\r");
}

TEST(ExitProgramTest, ASetUpFaultWithoutAScreenRepeatsTheMessagesOnStandardError) {
  const std::string messages =
      "Reading config file.\n"
      "Value out of range, line ignored: WAIT 300\n"
      "`Lastus01.bbs' not found! Aborting...\n";
  // Only the codes that tell of the BBS's set-up; a verdict about the caller,
  // a normal end and a stop by signal add nothing.
  for (int code = 0; code <= 7; ++code) {
    ConsoleTestEnv env;
    Console& console = env.console();
    ShowStartUpMessages(console);
    int got = -1;
    std::string err = StderrOf(
        [&console, code] {
          return CloseProcessAs(
              console, ExitProgram(console, static_cast<uint8_t>(code), {"com1 -> /dev/ttyUSB0: Permission denied"}));
        },
        &got);
    EXPECT_EQ(got, code);
    bool set_up = code == 1 || code == 2 || code == 7;
    EXPECT_EQ(err, (set_up ? messages : "") + "com1 -> /dev/ttyUSB0: Permission denied\n") << code;
  }
  ConsoleTestEnv env;
  Console& console = env.console();
  ShowStartUpMessages(console);
  int got = -1;
  EXPECT_EQ(StderrOf([&console] { return CloseProcessAs(console, ExitProgram(console, 130)); }, &got), "");
  EXPECT_EQ(got, 130);
}

TEST(ExitProgramTest, NothingIsRepeatedWhenTheScreenIsDrawn) {
  ConsoleTestEnv env;
  Console& console = env.console();
  std::string err;
  int code = -1;
  {
    Redirect out(STDOUT_FILENO, "screen.txt");
    TerminalAttach(console, true);
    ShowStartUpMessages(console);
    err = StderrOf(
        [&console] {
          return CloseProcessAs(console, ExitProgram(console, kExitNoConfig, {"vortane.cfg: Permission denied"}));
        },
        &code);
  }
  EXPECT_EQ(code, 2);
  // The reason alone, after the terminal was put back.
  EXPECT_EQ(err, "vortane.cfg: Permission denied\n");
  EXPECT_NE(ReadFile("screen.txt").find("Lastus01.bbs"), std::string::npos);
}

TEST(ExitProgramTest, TheIoErrorStopWritesTheNotesThenItsLine) {
  ConsoleTestEnv env;
  Console& console = env.console();
  ShowStartUpMessages(console);
  int code = -1;
  std::string err =
      StderrOf([] { return CloseOnIoError(nullptr, "VORTANE.LOG", ENOSPC, {"com1 -> /dev/ttyUSB0: Permission denied"}); }, &code);
  EXPECT_EQ(code, 100);
  EXPECT_EQ(err,
            "com1 -> /dev/ttyUSB0: Permission denied\n"
            "Run-time error: I/O error on VORTANE.LOG: No space left on device\n");
  // The notes are written once.
  EXPECT_EQ(StderrOf([&console] { return CloseProcessAs(console, ExitProgram(console, kExitNormal)); }, &code), "");
}

// A run ends as its fault says: the exit routine with its code, the I/O error
// stop on its file, the exit routine with 128 + the signal's number for a stop,
// or a normal end when there is none. A failed write, once
// the run has installed its handler, is the I/O error stop at once.
TEST(EndRunTest, EndsAsTheFaultSays) {
  ConsoleTestEnv env;
  Console& console = env.console();
  struct Case {
    Fault fault;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {NoFault(), 0, ""},
      {EndsWithCode(kExitDuplicate), 4, ""},
      {IoFault("lastuser.bbs", EACCES), 100, "Run-time error: I/O error on lastuser.bbs: Permission denied\n"},
      {StoppedBy(SIGTERM), 143, ""},
      {StoppedBy(SIGHUP), 129, ""},
      {StopAsked(124), 124, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    static Fault fault;
    fault = c.fault;
    int code = -1;
    EXPECT_EQ(StderrOf([&console] { return CloseProcessAs(console, EndRun(console, fault)); }, &code), c.err);
    EXPECT_EQ(code, c.code);
  }
  // A failed write kept before the step's own fault comes first, and is taken.
  ReportWriteFault(console, IoFault("the console", EIO));
  int code = -1;
  EXPECT_EQ(StderrOf([&console] { return CloseProcessAs(console, EndRun(console, EndsWithCode(kExitNoPort))); }, &code),
            "Run-time error: I/O error on the console: Input/output error\n");
  EXPECT_EQ(code, 100);
  EXPECT_FALSE(KeptWriteFault(console));
}

// The run's notes come first, then the fault's, on every way the run ends; a
// failed write kept before the step's fault does not lose what the step said.
TEST(EndRunTest, TheRunsNotesThenTheFaultsAreWrittenAfterTheHooks) {
  ConsoleTestEnv env;
  Console& console = env.console();
  const std::string ends = "com1 -> /dev/ttyS0: no lock can be made\nvortane.log: not a regular file\n";
  struct Case {
    Fault fault;
    int code;
    std::string err;
  };
  const Case cases[] = {
      {WithNote(EndsWithCode(kExitNoPort), "vortane.log: not a regular file"), kExitNoPort, ends},
      {WithNote(IoFault("vortane.log", EINVAL), "vortane.log: not a regular file"), 100,
       ends + "Run-time error: I/O error on vortane.log: Invalid argument\n"},
      {WithNote(StoppedBy(SIGTERM), "vortane.log: not a regular file"), 143, ends},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    static Fault fault;
    fault = c.fault;
    int code = -1;
    EXPECT_EQ(StderrOf(
                  [&console] {
                    return CloseProcessAs(console, EndRun(console, fault, {"com1 -> /dev/ttyS0: no lock can be made"}));
                  },
                  &code),
              c.err);
    EXPECT_EQ(code, c.code);
  }
  ReportWriteFault(console, IoFault("the console", EIO));
  int code = -1;
  EXPECT_EQ(StderrOf(
                [&console] {
                  return CloseProcessAs(console,
                                        EndRun(console, WithNote(EndsWithCode(kExitNoPort), "the reason"), {"first"}));
                },
                &code),
            "first\nthe reason\nRun-time error: I/O error on the console: Input/output error\n");
  EXPECT_EQ(code, 100);
}

// A port that gave the line up for lost while a byte could not be sent.
struct GivenUpPort : SerialPort {
  std::string note;
  bool Open() override { return true; }
  void Send(uint8_t) override {}
  uint8_t Receive() override { return 0; }
  bool Carrier() override { return false; }
  bool DataReady() override { return false; }
  void Release() override {}
  void SetDtr(bool) override {}
  std::string GivenUpNote() const override { return note; }
};

// What the run's port says of a line given up comes after the run's notes and
// the fault's; a port that gave nothing up adds nothing.
TEST(EndRunTest, TheLineGivenUpIsSaidAfterTheNotes) {
  testenv::TestEnv env;
  WayOut way_out;
  GivenUpPort port;
  port.note = "com1 -> /dev/ttyS0: the line took nothing for 30 seconds and was given up for lost";
  way_out.line = LineToRestore{true, &port, nullptr, false};
  RunOutcome outcome = EndsWith(kExitNormal);
  outcome.notes = {"first", "the reason"};
  EXPECT_EQ(WithPortNotes(outcome, way_out).notes, (EndNotes{"first", "the reason", port.note}));
  port.note.clear();
  EXPECT_EQ(WithPortNotes(outcome, way_out).notes, (EndNotes{"first", "the reason"}));
  EXPECT_EQ(WithPortNotes(outcome, WayOut{}).notes, (EndNotes{"first", "the reason"})) << "no port";
}

}  // namespace
}  // namespace vortane
