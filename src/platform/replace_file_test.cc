#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/test_child.h"
#include "platform/test_env.h"

namespace vortane {
namespace {

using testenv::FolderNames;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

mode_t ModeOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return st.st_mode & 07777;
}

TEST(ReplaceFile, NewFileGetsTheUsualModeLessTheUmask) {
  TestEnv env;
  for (mode_t mask : {mode_t{022}, mode_t{077}, mode_t{0}}) {
    unlink("vortane.cfg");
    mode_t old = umask(mask);
    int err = 0;
    bool ok = ReplaceFile("vortane.cfg", "new\r\n", &err);
    umask(old);
    ASSERT_TRUE(ok) << strerror(err);
    EXPECT_EQ(ReadFile("vortane.cfg"), "new\r\n");
    EXPECT_EQ(ModeOf("vortane.cfg"), 0644 & ~mask);
    EXPECT_EQ(FolderNames("."), std::set<std::string>{"vortane.cfg"});
  }
}

TEST(ReplaceFile, ExistingFileKeepsItsMode) {
  TestEnv env;
  for (mode_t mode : {mode_t{0600}, mode_t{0640}, mode_t{0664}, mode_t{0444}}) {
    WriteFile("vortane.cfg", "old contents that are longer than the new\r\n");
    chmod("vortane.cfg", mode);
    int err = 0;
    ASSERT_TRUE(ReplaceFile("vortane.cfg", "new\r\n", &err)) << strerror(err);
    EXPECT_EQ(ReadFile("vortane.cfg"), "new\r\n");
    EXPECT_EQ(ModeOf("vortane.cfg"), mode);
    EXPECT_EQ(FolderNames("."), std::set<std::string>{"vortane.cfg"});
  }
}

TEST(ReplaceFile, SymbolicLinkIsKeptAndItsFileReplaced) {
  TestEnv env;
  mkdir("real", 0755);
  WriteFile("real/cfg", "old\r\n");
  chmod("real/cfg", 0600);
  ASSERT_EQ(symlink("real/cfg", "vortane.cfg"), 0);
  int err = 0;
  ASSERT_TRUE(ReplaceFile("vortane.cfg", "new\r\n", &err)) << strerror(err);
  struct stat st{};
  ASSERT_EQ(lstat("vortane.cfg", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadFile("real/cfg"), "new\r\n");
  EXPECT_EQ(ModeOf("real/cfg"), 0600u);
  EXPECT_EQ(FolderNames("real"), std::set<std::string>{"cfg"});
}

TEST(ReplaceFile, FailureLeavesEverythingAsItWas) {
  TestEnv env;
  // A directory in the file's place cannot be replaced by a file.
  mkdir("vortane.cfg", 0755);
  WriteFile("vortane.cfg/inside", "x");
  int err = 0;
  EXPECT_FALSE(ReplaceFile("vortane.cfg", "new\r\n", &err));
  EXPECT_NE(err, 0);
  EXPECT_EQ(ReadFile("vortane.cfg/inside"), "x");
  EXPECT_EQ(FolderNames("."), std::set<std::string>{"vortane.cfg"});

  // A FIFO or a device in the file's place, or a link to one (a link to
  // /dev/null), is never replaced by a file.
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  ASSERT_EQ(symlink("fifo", "link.cfg"), 0);
  for (const char* name : {"fifo", "link.cfg"}) {
    err = 0;
    EXPECT_FALSE(ReplaceFile(name, "new\r\n", &err)) << name;
    EXPECT_EQ(err, EINVAL) << name;
  }
  struct stat st{};
  EXPECT_TRUE(stat("fifo", &st) == 0 && S_ISFIFO(st.st_mode));
  unlink("fifo");
  unlink("link.cfg");
  EXPECT_EQ(FolderNames("."), std::set<std::string>{"vortane.cfg"});

  // A directory that does not exist.
  err = 0;
  EXPECT_FALSE(ReplaceFile("missing/vortane.cfg", "new\r\n", &err));
  EXPECT_EQ(err, ENOENT);
  EXPECT_EQ(FolderNames("."), std::set<std::string>{"vortane.cfg"});
}

TEST(ReplaceFile, ReadOnlyDirectory) {
  TestEnv env;
  chmod(env.dir().c_str(), 0755);
  mkdir("ro", 0755);
  WriteFile("ro/vortane.cfg", "old\r\n");
  chmod("ro", 0555);
  int err = 0;
  {
    testenv::Unprivileged as_nobody;  // root writes anywhere
    ASSERT_TRUE(as_nobody.ok());
    EXPECT_FALSE(ReplaceFile("ro/vortane.cfg", "new\r\n", &err));
  }
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(ReadFile("ro/vortane.cfg"), "old\r\n");
  EXPECT_EQ(FolderNames("ro"), std::set<std::string>{"vortane.cfg"});
  chmod("ro", 0755);
}

}  // namespace
}  // namespace vortane
