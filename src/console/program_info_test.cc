// --help, /?, --version and unknown options: which parameter asks, and runs of
// the three built programs that must answer and touch nothing.
#include "console/program_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/program_run_test_support.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

using testenv::ProgramRun;
using testenv::ReadFile;
using testenv::RunProgram;
using testenv::TestEnv;
using testenv::WriteFile;

// The answer is written and its code handed back for the program to end with;
// parameters that ask for nothing get no code and no output.
TEST(ProgramInfoTest, TheAnswerGivesTheCodeToEndWith) {
  const char* const options[] = {nullptr};
  struct Case {
    std::vector<const char*> argv;
    std::optional<int> code;
    std::string out, err;
  };
  const Case cases[] = {
      {{"prog", "/D"}, std::nullopt, "", ""},
      {{"prog", "--version"}, 0, "prog 2.01\n", ""},
      {{"prog", "/?"}, 0, "Usage: prog\n", ""},
      {{"prog", "-x"}, kExitUsage, "", "prog: unknown option -x\nUsage: prog\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.argv.back());
    testing::internal::CaptureStdout();
    testing::internal::CaptureStderr();
    const std::optional<int> code =
        AnswerInfoRequest(static_cast<int>(c.argv.size()), c.argv.data(), "prog", "Usage: prog\n", options);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), c.out);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.err);
    EXPECT_EQ(code, c.code);
  }
}

TEST(ProgramInfoTest, WhatTheParametersAskFor) {
  const char* const options[] = {"--check-port", nullptr};
  struct Case {
    std::vector<const char*> args;
    InfoRequest want;
    std::string unknown = "";
  };
  const Case cases[] = {
      {{}, InfoRequest::kNone},
      {{"/D", "/P2", "/T1", "/X", "--check-port"}, InfoRequest::kNone},
      {{"--help"}, InfoRequest::kHelp},
      {{"/?"}, InfoRequest::kHelp},
      {{"/D", "--version"}, InfoRequest::kVersion},
      {{"--version", "--help"}, InfoRequest::kVersion},
      {{"--help", "--version"}, InfoRequest::kHelp},
      {{"/D", "/?", "--version"}, InfoRequest::kHelp},
      // Only the exact words; anything else that looks like an option is
      // unknown, wherever it stands.
      {{"-h"}, InfoRequest::kUnknownOption, "-h"},
      {{"--HELP"}, InfoRequest::kUnknownOption, "--HELP"},
      {{"--help=x"}, InfoRequest::kUnknownOption, "--help=x"},
      {{"--chek-port", "/D"}, InfoRequest::kUnknownOption, "--chek-port"},
      {{"--help", "-"}, InfoRequest::kUnknownOption, "-"},
      {{"/?", "--versions"}, InfoRequest::kUnknownOption, "--versions"},
  };
  for (const Case& c : cases) {
    std::vector<const char*> argv = {"vortane"};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    std::string unknown;
    EXPECT_EQ(FindInfoRequest(static_cast<int>(argv.size()), argv.data(), options, &unknown), c.want)
        << ::testing::PrintToString(c.args);
    EXPECT_EQ(unknown, c.unknown);
  }
}

// Every entry of the current directory with its size and modification time.
std::set<std::string> Snapshot() {
  std::set<std::string> all;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    struct stat st{};
    lstat(e.path().c_str(), &st);
    all.insert(e.path().filename().string() + " " + std::to_string(st.st_size) + " " +
               std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec));
  }
  return all;
}

TEST(ProgramInfoTest, EveryProgramAnswersAndTouchesNothing) {
  TestEnv env;
  // A folder in which a run would write a log, a trace, a record, the
  // errorlevel program and a new configuration, and try the serial device.
  WriteFile("vortane.cfg", "MAXILOG\r\n");
  WriteFile("call.scn", "carrier\n");
  ASSERT_EQ(symlink("/nonexistent/device", "com1"), 0);
  const std::set<std::string> before = Snapshot();
  struct Case {
    const char* binary;
    std::vector<std::string> args;
    std::string starts;  // what the output starts with
    std::string has;     // and holds
  };
  const Case cases[] = {
      {VORTANE_BIN, {"--help"}, "Usage: vortane [/D] [/E] [/H] [/Pn] [/Tn]\n", "man 8 vortane\n"},
      {VORTANE_BIN, {"/D", "--help", "/P2"}, "Usage: vortane", "  /D "},
      {VORTANE_BIN, {"/E", "/?"}, "Usage: vortane", "  /E "},
      {VORTANE_BIN, {"/D", "--version"}, "vortane 2.01\n", ""},
      {VORTCFG_BIN, {"--help"}, "Usage: vortcfg\n", "man 8 vortcfg\n"},
      {VORTCFG_BIN, {"/?"}, "Usage: vortcfg\n", "man 8 vortcfg\n"},
      {VORTCFG_BIN, {"--version"}, "vortcfg 2.01\n", ""},
      {VORTSIM_BIN, {"/?"}, "usage: vortsim", "vortsim(1)"},
      {VORTSIM_BIN, {"call.scn", "/E", "/?"}, "usage: vortsim", "vortsim(1)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.binary) + " " + c.args.back());
    ProgramRun r = RunProgram(c.binary, c.args);
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_TRUE(r.out.starts_with(c.starts)) << r.out;
    EXPECT_NE(r.out.find(c.has), std::string::npos) << r.out;
    if (c.has.empty()) {
      EXPECT_EQ(r.out, c.starts);
    }
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(Snapshot(), before);
  }

  // A mistyped option: the usage on standard error, code 64, and no run (no
  // DTR dropped, no caller rung, no file written).
  struct Refused {
    const char* binary;
    std::vector<std::string> args;
    std::string first_line;
  };
  const Refused refused[] = {
      {VORTANE_BIN, {"--chek-port"}, "vortane: unknown option --chek-port"},
      {VORTANE_BIN, {"/E", "/D", "-h"}, "vortane: unknown option -h"},
      {VORTANE_BIN, {"/?", "--Help"}, "vortane: unknown option --Help"},
      // The two checks together, in either order: neither is run.
      {VORTANE_BIN, {"--check-config", "--check-port"}, "vortane: --check-port and --check-config are run one at a time"},
      {VORTANE_BIN, {"--check-port", "/P1", "--check-config"},
       "vortane: --check-port and --check-config are run one at a time"},
      {VORTCFG_BIN, {"-h"}, "vortcfg: unknown option -h"},
      {VORTCFG_BIN, {"--check-port"}, "vortcfg: unknown option --check-port"},
      {VORTSIM_BIN, {"-h", "call.scn"}, "vortsim: unknown option -h"},
      {VORTSIM_BIN, {"call.scn", "/E", "--chek-port"}, "vortsim: the SWITCHes are vortane's /D, /E, /Pn and /Tn, not --chek-port"},
      {VORTSIM_BIN, {"--number", "(201)555-0134", "-x"}, "vortsim: the SWITCHes are vortane's /D, /E, /Pn and /Tn, not -x"},
  };
  for (const Refused& c : refused) {
    SCOPED_TRACE(std::string(c.binary) + " " + c.args.back());
    ProgramRun r = RunProgram(c.binary, c.args);
    EXPECT_EQ(r.exit_code, 64);
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with(c.first_line + "\n")) << r.err;
    EXPECT_NE(r.err.find("sage: "), std::string::npos) << r.err;
    EXPECT_EQ(Snapshot(), before);
  }

  // On a terminal: the text alone, no screen drawn, the terminal as it was.
  testenv::PtyPair terminal;
  ASSERT_TRUE(terminal.ok());
  termios settings = terminal.Settings();
  for (const char* binary : {VORTANE_BIN, VORTCFG_BIN}) {
    ProgramRun r = RunProgram(binary, {"--version"}, {.terminal = &terminal.slave_path,
                                                      .terminal_fd = terminal.master});
    EXPECT_EQ(r.exit_code, 0);
    std::string name = std::filesystem::path(binary).filename().string();
    EXPECT_EQ(r.out, name + " 2.01\r\n");  // the terminal turns LF into CR LF
    EXPECT_EQ(terminal.Settings().c_lflag, settings.c_lflag);
  }
  EXPECT_EQ(Snapshot(), before);
  EXPECT_EQ(ReadFile("vortane.cfg"), "MAXILOG\r\n");
}

}  // namespace
}  // namespace vortane
