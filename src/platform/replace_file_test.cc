#include "platform/replace_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <set>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"
#include "platform/record_io.h"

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
  for (mode_t mask : {mode_t{022}, mode_t{002}, mode_t{077}, mode_t{0}}) {
    unlink("vortane.cfg");
    mode_t old = umask(mask);
    int err = 0;
    bool ok = ReplaceFile("vortane.cfg", "new\r\n", &err);
    umask(old);
    ASSERT_TRUE(ok) << strerror(err);
    EXPECT_EQ(ReadFile("vortane.cfg"), "new\r\n");
    EXPECT_EQ(ModeOf("vortane.cfg"), 0666 & ~mask);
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

struct Owner {
  uid_t uid;
  gid_t gid;
  bool operator==(const Owner&) const = default;
};

Owner OwnerOf(const std::string& path) {
  struct stat st{};
  EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
  return {st.st_uid, st.st_gid};
}

// Run as root, a replaced file stays the BBS user's and a new one becomes the
// folder owner's; the set-id bits survive the change of owner.
TEST(ReplaceFile, RootKeepsTheOwnerAndGivesNewFilesToTheFolderOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to give files to another user";
  TestEnv env;
  const Owner bbs{testenv::kNobody, testenv::kNobody};
  mkdir("bbs", 0755);
  ASSERT_EQ(chown("bbs", bbs.uid, bbs.gid), 0);
  WriteFile("bbs/vortane.cfg", "old\r\n");
  ASSERT_EQ(chown("bbs/vortane.cfg", bbs.uid, bbs.gid), 0);
  chmod("bbs/vortane.cfg", 02640);
  int err = 0;
  ASSERT_TRUE(ReplaceFile("bbs/vortane.cfg", "new\r\n", &err)) << strerror(err);
  EXPECT_EQ(ReadFile("bbs/vortane.cfg"), "new\r\n");
  EXPECT_EQ(OwnerOf("bbs/vortane.cfg"), bbs);
  EXPECT_EQ(ModeOf("bbs/vortane.cfg"), 02640u);

  ASSERT_TRUE(ReplaceFile("bbs/new.cfg", "new\r\n", &err)) << strerror(err);
  EXPECT_EQ(OwnerOf("bbs/new.cfg"), bbs);
  // In a folder of root's a new file is root's, as always.
  ASSERT_TRUE(ReplaceFile("mine.cfg", "new\r\n", &err)) << strerror(err);
  EXPECT_EQ(OwnerOf("mine.cfg"), (Owner{0, 0}));
}

// Another user, who may write the file and its folder but could not give a
// new file the old one's owner, does not replace it (EPERM); the file is
// written over in place instead, and stays its owner's.
TEST(ReplaceFile, AFileThatWouldChangeHandsIsWrittenInPlace) {
  TestEnv env;
  chmod(env.dir().c_str(), 0777);
  WriteFile("lastuser.bbs", "old record, longer than the new\r\n");
  chmod("lastuser.bbs", 0666);
  const Owner before = OwnerOf("lastuser.bbs");
  int err = 0;
  bool in_place = false;
  {
    testenv::Unprivileged as_nobody;
    if (geteuid() != testenv::kNobody) GTEST_SKIP() << "needs root to act as another user";
    EXPECT_FALSE(ReplaceFile("lastuser.bbs", "new\r\n", &err));
    EXPECT_EQ(err, EPERM);
    EXPECT_EQ(ReadFile("lastuser.bbs"), "old record, longer than the new\r\n");
    EXPECT_TRUE(WriteWholeFile("lastuser.bbs", "new\r\n", &err, &in_place)) << strerror(err);
  }
  EXPECT_TRUE(in_place);
  EXPECT_EQ(ReadFile("lastuser.bbs"), "new\r\n");
  EXPECT_EQ(OwnerOf("lastuser.bbs"), before);
  EXPECT_EQ(ModeOf("lastuser.bbs"), 0666u);
  EXPECT_EQ(FolderNames("."), std::set<std::string>{"lastuser.bbs"});
}

}  // namespace
}  // namespace vortane
