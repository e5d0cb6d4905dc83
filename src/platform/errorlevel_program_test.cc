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

using testenv::ExitCodeOf;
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
// ends; never a second time by a later end.
TEST(ErrorlevelProgramTest, HoldsTheRunningCodeThenTheCodeOfTheEnd) {
  TestEnv env;
  std::string why;
  ASSERT_TRUE(KeepErrorlevelProgram("VORTEXIT.COM", &why)) << why;
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(255));
  EXPECT_EQ(ExitCodeOf([] { EndProcess(6); }), 6);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(6));
  EXPECT_EQ(FolderNames(), std::set<std::string>{"VORTEXIT.COM"});
  EXPECT_EQ(ExitCodeOf([] { EndProcess(3); }), 3);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(6)) << "kept for one process end only";

  ASSERT_TRUE(KeepErrorlevelProgram("VORTEX01.COM", &why)) << why;
  testing::internal::CaptureStderr();
  EXPECT_EQ(ExitCodeOf([] { IoErrorStop("vortane.log", ENOSPC); }), kIoErrorExitCode);
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(ReadFile("VORTEX01.COM"), Program(100));

  // A run without /E keeps none, and an earlier one's is not written again.
  ASSERT_TRUE(KeepErrorlevelProgram("VORTEX02.COM", &why));
  ASSERT_TRUE(KeepErrorlevelProgram("", &why));
  EXPECT_EQ(ExitCodeOf([] { EndProcess(4); }), 4);
  EXPECT_EQ(ReadFile("VORTEX02.COM"), Program(255));
}

// A stop signal that comes while the process ends changes neither the code
// nor the program; it is still pending once the end is over.
TEST(ErrorlevelProgramTest, AStopDuringTheEndChangesNothing) {
  TestEnv env;
  struct sigaction old{};
  sigaction(SIGTERM, nullptr, &old);
  InstallStopSignals();
  std::string why;
  ASSERT_TRUE(KeepErrorlevelProgram("VORTEXIT.COM", &why)) << why;
  raise(SIGTERM);  // pending: the whole-file replacement looks for it
  EXPECT_EQ(ExitCodeOf([] { EndProcess(5); }), 5);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), Program(5));
  EXPECT_TRUE(StopPending());
  EXPECT_EQ(TakeStop(), 128 + SIGTERM);
  sigaction(SIGTERM, &old, nullptr);
}

// A folder that takes no new file: an existing program the run may write is
// written in place; one it may not write, or none at all, cannot be kept. A
// final write that fails says so on standard error.
TEST(ErrorlevelProgramTest, FoldersThatTakeNoNewFile) {
  TestEnv env;
  chmod(".", 0755);
  mkdir("bbs", 0755);
  WriteFile("bbs/VORTEXIT.COM", Program(0));
  chmod("bbs/VORTEXIT.COM", 0666);
  chmod("bbs", 0555);
  std::string why;
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &why)) << why;
    EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(255));
    EXPECT_EQ(ExitCodeOf([] { EndProcess(1); }), 1);
    EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(1));
    EXPECT_EQ(FolderNames("bbs"), std::set<std::string>{"VORTEXIT.COM"});

    EXPECT_FALSE(KeepErrorlevelProgram("bbs/VORTEX01.COM", &why));
    EXPECT_EQ(why, "bbs/VORTEX01.COM cannot be written: Permission denied");
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { EndProcess(2); }), 2);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "") << "said once, when it was first written";
  }
  chmod("bbs/VORTEXIT.COM", 0666);
  {
    testenv::Unprivileged as_nobody;
    ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &why)) << why;
  }
  chmod("bbs/VORTEXIT.COM", 0444);
  {
    testenv::Unprivileged as_nobody;
    testing::internal::CaptureStderr();
    EXPECT_EQ(ExitCodeOf([] { EndProcess(3); }), 3);
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "bbs/VORTEXIT.COM cannot be written: Permission denied (it still holds 255)\n");
  }
  EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(255));
  chmod("bbs", 0755);
  // What stands in its place is no file: nothing is kept, and it stays.
  mkdir("VORTEXIT.COM", 0755);
  EXPECT_FALSE(KeepErrorlevelProgram("VORTEXIT.COM", &why));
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
  ASSERT_TRUE(KeepErrorlevelProgram("bbs/VORTEXIT.COM", &why)) << why;
  EXPECT_EQ(ExitCodeOf([] { EndProcess(5); }), 5);
  EXPECT_EQ(ReadFile("bbs/VORTEXIT.COM"), Program(5));
  struct stat st{};
  ASSERT_EQ(stat("bbs/VORTEXIT.COM", &st), 0);
  EXPECT_EQ(st.st_uid, testenv::kNobody);
  EXPECT_EQ(st.st_gid, testenv::kNobody);
}

}  // namespace
}  // namespace vortane
