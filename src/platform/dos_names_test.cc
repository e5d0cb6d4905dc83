#include "platform/dos_names.h"

#include <gtest/gtest.h>

#include "platform/env_test_support.h"

namespace vortane {
namespace {

using testenv::TestEnv;
using testenv::WriteFile;

TEST(DosNamesTest, CaseInsensitiveComponents) {
  TestEnv env;
  mkdir("Bbs", 0755);
  WriteFile("Bbs/User.Bbs", "");
  WriteFile("VORTANE.CFG", "");
  EXPECT_EQ(HostPath("vortane.cfg"), "VORTANE.CFG");
  EXPECT_EQ(HostPath("BBS\\USER.BBS"), "Bbs/User.Bbs");
  EXPECT_EQ(HostPath("bbs/user.bbs"), "Bbs/User.Bbs");
  // Nothing matches: the name as written, so a created file gets that name.
  EXPECT_EQ(HostPath("BBS\\NEW.LOG"), "Bbs/NEW.LOG");
  EXPECT_EQ(HostPath("call1.msg"), "call1.msg");
  // Blanks at the end of a DOS name do not count.
  EXPECT_EQ(HostPath("vortane.cfg  "), "VORTANE.CFG");
}

TEST(DosNamesTest, ExactMatchWins) {
  TestEnv env;
  WriteFile("user.bbs", "a");
  WriteFile("USER.BBS", "b");
  WriteFile("User.bbs", "c");
  EXPECT_EQ(HostPath("USER.BBS"), "USER.BBS");
  EXPECT_EQ(HostPath("user.bbs"), "user.bbs");
  // Several matches in other cases: the first in byte order, always the same.
  EXPECT_EQ(HostPath("uSER.BBS"), "USER.BBS");
}

TEST(DosNamesTest, DriveLetterMeansFromTheRoot) {
  TestEnv env;
  std::string dir = env.dir();  // /tmp/vortane-test-XXXXXX
  WriteFile("LastUser.Bbs", "");
  std::string upper = "C:" + dir + "/LASTUSER.BBS";
  for (char& c : upper)
    if (c == '/') c = '\\';
  EXPECT_EQ(HostPath(upper), dir + "/LastUser.Bbs");
  EXPECT_EQ(HostPath("C:\\TMP"), "/tmp");
}

}  // namespace
}  // namespace vortane
