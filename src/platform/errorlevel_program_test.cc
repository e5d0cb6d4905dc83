// The errorlevel program: its bytes, the 255 it holds while the process runs,
// the code of every way out, and the folders it cannot be written in.
#include "platform/errorlevel_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <cerrno>
#include <set>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"
#include "platform/process.h"

namespace vortane {
namespace {

using testenv::FolderNames;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// MOV AX,4Cxxh then INT 21h: the program that ends with errorlevel `code`.
std::string Program(unsigned char code) {
  return std::string{'\xB8', static_cast<char>(code), '\x4C', '\xCD', '\x21'};
}

TEST(ErrorlevelProgramTest, MovAxThenInt21) {
  for (int code : {0, 7, 100, 255}) EXPECT_EQ(ErrorlevelProgramBytes(code), Program(code)) << code;
  EXPECT_EQ(ErrorlevelProgramBytes(256 + 3), Program(3)) << "the code mod 256";
}

// Written with 255 at once, then with the code of whichever way the process
// ends; an end that is not handed it writes none.
TEST(ErrorlevelProgramTest, HoldsTheRunningCodeThenTheCodeOfTheEnd) {
  TestEnv env;
  std::string why;
  ErrorlevelProgram kept;
  ASSERT_TRUE(KeepErrorlevelProgram("VORTEXIT.COM", &kept, &why)) << why;
  EXPECT_EQ(kept.path, "VORTEXIT.COM");
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(255));
  EXPECT_EQ(CloseProcess(nullptr, 6, {}, ErrorlevelRecorder(kept)), 6);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(6));
  EXPECT_EQ(FolderNames(), std::set<std::string>{"VORTEXIT.COM"});
  EXPECT_EQ(CloseProcess(nullptr, 3), 3);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(6)) << "written only by an end that is handed it";

  ASSERT_TRUE(KeepErrorlevelProgram("VORTEX01.COM", &kept, &why)) << why;
  testing::internal::CaptureStderr();
  EXPECT_EQ(CloseOnIoError(nullptr, "vortane.log", ENOSPC, {}, ErrorlevelRecorder(kept)), kIoErrorExitCode);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile("VORTEX01.COM"), Program(100));

  // A run without /E keeps none.
  ASSERT_TRUE(KeepErrorlevelProgram("", &kept, &why));
  EXPECT_EQ(kept, ErrorlevelProgram{});
  EXPECT_EQ(CloseProcess(nullptr, 4, {}, ErrorlevelRecorder(kept)), 4);
  EXPECT_EQ(FolderNames(), (std::set<std::string>{"VORTEXIT.COM", "VORTEX01.COM"}));
}

// A stop signal that comes while the process ends changes neither the code
// nor the program; it is still pending once the end is over.
TEST(ErrorlevelProgramTest, AStopDuringTheEndChangesNothing) {
  TestEnv env;
  struct sigaction old{};
  sigaction(SIGTERM, nullptr, &old);
  InstallStopSignals();
  std::string why;
  ErrorlevelProgram kept;
  ASSERT_TRUE(KeepErrorlevelProgram("VORTEXIT.COM", &kept, &why)) << why;
  raise(SIGTERM);  // pending: the whole-file replacement looks for it
  EXPECT_EQ(CloseProcess(nullptr, 5, {}, ErrorlevelRecorder(kept)), 5);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(5));
  EXPECT_TRUE(StopPending());
  EXPECT_EQ(TakeStop(), 128 + SIGTERM);
  sigaction(SIGTERM, &old, nullptr);
}

// A folder that takes no new file: an existing program the run may write is
// written in place; one it may not write, or none at all, cannot be kept. A
// final write that fails says so on standard error, after the notes.
TEST(ErrorlevelProgramTest, FoldersThatTakeNoNewFile) {
  TestEnv env;
  chmod(".", 0755);
  mkdir("bbs", 0755);
  WriteFile("bbs/VORTEXIT.COM", Program(0));
  chmod("bbs/VORTEXIT.COM", 0666);
  chmod("bbs", 0555);
  std::string why;
  ErrorlevelProgram kept;
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &kept, &why)) << why;
    EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(255));
    EXPECT_EQ(CloseProcess(nullptr, 1, {}, ErrorlevelRecorder(kept)), 1);
    EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(1));
    EXPECT_EQ(FolderNames("bbs"), std::set<std::string>{"VORTEXIT.COM"});

    EXPECT_FALSE(KeepErrorlevelProgram("bbs/VORTEX01.COM", &kept, &why));
    EXPECT_EQ(why, "bbs/VORTEX01.COM cannot be written: Permission denied");
    EXPECT_EQ(kept, ErrorlevelProgram{}) << "none kept";
    testing::internal::CaptureStderr();
    EXPECT_EQ(CloseProcess(nullptr, 2, {}, ErrorlevelRecorder(kept)), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once, when it was first written";
  }
  chmod("bbs/VORTEXIT.COM", 0666);
  {
    testenv::Unprivileged as_nobody;
    ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &kept, &why)) << why;
  }
  chmod("bbs/VORTEXIT.COM", 0444);
  {
    testenv::Unprivileged as_nobody;
    testing::internal::CaptureStderr();
    EXPECT_EQ(CloseProcess(nullptr, 3, {"the run's own note"}, ErrorlevelRecorder(kept)), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "the run's own note\nbbs/VORTEXIT.COM cannot be written: Permission denied (it still holds 255)\n");
  }
  EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(255));
  chmod("bbs", 0755);
  // What stands in its place is no file: nothing is kept, and it stays.
  mkdir("VORTEXIT.COM", 0755);
  EXPECT_FALSE(KeepErrorlevelProgram("VORTEXIT.COM", &kept, &why));
  EXPECT_EQ(why, "VORTEXIT.COM cannot be written: Is a directory");
}

// Made by a run as root in the BBS's folder, the program is the folder
// owner's, and stays so when it is written again.
TEST(ErrorlevelProgramTest, MadeByRootItIsTheFolderOwners) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TestEnv env;
  mkdir("bbs", 0755);
  ASSERT_EQ(chown("bbs", testenv::kNobody, testenv::kNobody), 0);
  std::string why;
  ErrorlevelProgram kept;
  ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &kept, &why)) << why;
  EXPECT_EQ(CloseProcess(nullptr, 5, {}, ErrorlevelRecorder(kept)), 5);
  EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(5));
  struct stat st{};
  ASSERT_EQ(stat("bbs/VORTEXIT.COM", &st), 0);
  EXPECT_EQ(st.st_uid, testenv::kNobody);
  EXPECT_EQ(st.st_gid, testenv::kNobody);
}

}  // namespace
}  // namespace vortane
