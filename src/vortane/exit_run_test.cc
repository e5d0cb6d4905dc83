// Runs of the built vortane that end early on a fault of the set-up, started as
// a BBS or a script often starts it: with its output redirected, so no screen
// is drawn. Each leaves its reason on standard error.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/program_run_test_support.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

using testenv::FileExists;
using testenv::ProgramRun;
using testenv::ReadFile;
using testenv::RunProgram;
using testenv::TestEnv;
using testenv::WriteFile;

ProgramRun Vortane(std::vector<std::string> args = {}) { return RunProgram(VORTANE_BIN, std::move(args)); }

std::vector<std::string> Lines(const std::string& text, const std::string& end) {
  std::vector<std::string> lines;
  size_t start = 0, at;
  while ((at = text.find(end, start)) != std::string::npos) {
    lines.push_back(text.substr(start, at - start));
    start = at + end.size();
  }
  return lines;
}

const char kReading[] = "Reading config file.\n";
const char kNotFound[] = "VORTANE.CFG not found in current directory..\n";
const char kNoDriver[] = "It seems a fossil isn't loaded.. Aborting operations..";

TEST(ExitRunTest, AMissingOrUnreadableConfiguration) {
  TestEnv env;
  ProgramRun r = Vortane();
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kReading) + kNotFound);

  // Found but not readable as a file: the same messages and code, and the
  // reason, on standard error and in the trace.
  ASSERT_EQ(mkdir("vortane.cfg", 0755), 0);
  r = Vortane({"/D"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, std::string(kReading) + kNotFound + "vortane.cfg: Is a directory\n");
  EXPECT_TRUE(ReadFile("vortane.deb").ends_with("VORTANE.CFG not found.\r\nvortane.cfg: Is a directory\r\n"));
  rmdir("vortane.cfg");

  ASSERT_EQ(mkfifo("VORTANE.CFG", 0644), 0);
  r = Vortane();
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.err, std::string(kReading) + kNotFound + "VORTANE.CFG: not a regular file\n");
  EXPECT_FALSE(FileExists("vortane.log"));
}

TEST(ExitRunTest, APortOtherThanCom1OrCom2) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  ProgramRun r = Vortane({"/P3"});
  EXPECT_EQ(r.exit_code, 7);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, std::string(kReading) + "Sorry but only Com1 and Com2 are supported. ABORTING!\n");
}

TEST(ExitRunTest, ASerialDeviceThatCannotBeUsedIsNamedWithTheReason) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  WriteFile("plain", "");
  const std::string plain = (std::filesystem::current_path() / "plain").string();
  struct Case {
    std::string target;  // where com1 points
    std::string why;
  };
  const Case cases[] = {
      {"/nonexistent/device", "com1 -> /nonexistent/device: No such file or directory"},
      {plain, "com1 -> " + plain + ": not a terminal device"},
  };
  for (const Case& c : cases) {
    unlink("com1");
    unlink("vortane.log");
    unlink("vortane.deb");
    ASSERT_EQ(symlink(c.target.c_str(), "com1"), 0);
    ProgramRun r = Vortane({"/D"});
    EXPECT_EQ(r.exit_code, 7);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(kReading) + kNoDriver + "\n" + c.why + "\n");
    EXPECT_TRUE(ReadFile("vortane.deb").ends_with("(Toggle Val) 0\r\n" + c.why + "\r\n")) << ReadFile("vortane.deb");
    // The log keeps its two lines: the banner and the message.
    std::vector<std::string> log = Lines(ReadFile("vortane.log"), "\r\n");
    ASSERT_EQ(log.size(), 2u);
    EXPECT_TRUE(log[1].ends_with(kNoDriver));
  }
}

TEST(ExitRunTest, OnATerminalOnlyTheReasonFollowsTheScreen) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  ASSERT_EQ(symlink("/nonexistent/device", "com1"), 0);
  testenv::PtyPair terminal;
  ASSERT_TRUE(terminal.ok());
  ProgramRun r = RunProgram(VORTANE_BIN, {}, {.terminal = &terminal.slave_path, .terminal_fd = terminal.master});
  EXPECT_EQ(r.exit_code, 7);
  // The screen showed the message (only the cells that changed are drawn)
  // and stays visible; standard error adds the reason alone.
  EXPECT_NE(r.out.find("Aborting"), std::string::npos) << r.out;
  EXPECT_TRUE(r.out.ends_with("\x1b[?25h")) << r.out;
  EXPECT_EQ(r.err, "com1 -> /nonexistent/device: No such file or directory\n");
}

TEST(ExitRunTest, AnIoErrorStop) {
  TestEnv env;
  WriteFile("vortane.cfg", "MAXILOG /nonexistent/folder/shared.log\r\n");
  ProgramRun r = Vortane();
  EXPECT_EQ(r.exit_code, 100);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "Run-time error: I/O error on /NONEXISTENT/FOLDER/SHARED.LOG: No such file or directory\n");
}

TEST(ExitRunTest, AnIgnoredConfigurationLineIsLogged) {
  TestEnv env;
  // The stamp is made when the log is open, in the layout the whole file chose.
  WriteFile("vortane.cfg", "WAIT 300\r\nLEVEL 70000\r\nMAXILOG\r\nWIAT 20\r\n");
  ASSERT_EQ(symlink("/nonexistent/device", "com1"), 0);
  ProgramRun r = Vortane();
  EXPECT_EQ(r.exit_code, 7);
  std::vector<std::string> log = Lines(ReadFile("vortane.log"), "\r\n");
  ASSERT_EQ(log.size(), 5u);
  EXPECT_TRUE(log[0].ends_with(" =-=-=-=-=-=-= Vortane  v2.01\xEE =-=-=-=-=-=-=")) << log[0];
  EXPECT_TRUE(log[1].starts_with("+ ")) << log[1];
  const std::string wait = "Value out of range, vortane.cfg line 1 ignored: WAIT 300 (WAIT stays 30)";
  const std::string level = "Value out of range, vortane.cfg line 2 ignored: LEVEL 70000 (LEVEL stays 3)";
  EXPECT_EQ(log[1].substr(17), " " + wait) << log[1];
  const std::string unknown = "Unknown setting, vortane.cfg line 4 ignored: WIAT 20";
  EXPECT_EQ(log[2].substr(17), " " + level) << log[2];
  EXPECT_EQ(log[3].substr(17), " " + unknown) << log[3];
  EXPECT_TRUE(log[4].ends_with(kNoDriver));
  // Standard error gets what the screen said, each ignored line once.
  EXPECT_EQ(r.err, std::string(kReading) + wait + "\n" + level + "\n" + unknown + "\n" + kNoDriver + "\n" +
                   "com1 -> /nonexistent/device: No such file or directory\n");
}

std::string Program(unsigned char code) { return std::string{'\xB8', static_cast<char>(code), 'L', '\xCD', '!'}; }

// /E: the errorlevel program holds the code of the run, under the name of its
// node; an existing one in another letter case is the one rewritten, so a DOS
// emulator never sees two.
TEST(ExitRunTest, TheErrorlevelProgramHoldsTheCode) {
  struct Case {
    const char* name;
    std::vector<std::string> args;
    std::string setup;  // "cfg", "cfg+logdir", "old-lower"
    int code;
    std::string file;
  };
  const Case cases[] = {
      {"NoConfiguration", {"/E"}, "", 2, "VORTEXIT.COM"},
      {"NotCom1OrCom2", {"/e", "/P3", "/T1"}, "cfg", 7, "VORTEX01.COM"},
      {"NodeTen", {"/T10", "/E", "/P0"}, "cfg", 7, "VORTEX0A.COM"},
      {"NoNode", {"/T0", "/E"}, "", 2, "VORTEXIT.COM"},
      {"IoErrorStop", {"/E"}, "cfg+logdir", 100, "VORTEXIT.COM"},
      {"OldOneInLowerCase", {"/E"}, "old-lower", 2, "vortexit.com"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    if (c.setup.starts_with("cfg")) WriteFile("vortane.cfg", "");
    if (c.setup == "cfg+logdir") {
      ASSERT_EQ(mkdir("vortane.log", 0755), 0);
    }
    if (c.setup == "old-lower") WriteFile("vortexit.com", Program(0));
    ProgramRun r = Vortane(c.args);
    EXPECT_EQ(r.exit_code, c.code);
    EXPECT_EQ(ReadFile(c.file), Program(static_cast<unsigned char>(c.code)));
    int programs = 0;
    for (const auto& e : std::filesystem::directory_iterator("."))
      programs += e.path().extension() == ".COM" || e.path().extension() == ".com";
    EXPECT_EQ(programs, 1);
  }
  // Without /E there is none.
  TestEnv env;
  EXPECT_EQ(Vortane().exit_code, 2);
  EXPECT_FALSE(FileExists("VORTEXIT.COM"));
}

// A program that cannot be written at all is said once, on standard error and
// in the log; the run goes on.
TEST(ExitRunTest, AnErrorlevelProgramThatCannotBeWritten) {
  TestEnv env;
  WriteFile("vortane.cfg", "");
  ASSERT_EQ(mkdir("VORTEXIT.COM", 0755), 0);
  ProgramRun r = Vortane({"/E", "/P3"});
  EXPECT_EQ(r.exit_code, 7);
  const std::string why = "VORTEXIT.COM cannot be written: Is a directory";
  EXPECT_EQ(r.err, std::string(kReading) + "Sorry but only Com1 and Com2 are supported. ABORTING!\n" + why + "\n");
  std::vector<std::string> log = Lines(ReadFile("vortane.log"), "\r\n");
  ASSERT_EQ(log.size(), 3u);
  EXPECT_TRUE(log[1].ends_with(" " + why)) << log[1];
  EXPECT_TRUE(log[2].ends_with(" Sorry but only Com1 and Com2 are supported. ABORTING!")) << log[2];
}

}  // namespace
}  // namespace vortane
