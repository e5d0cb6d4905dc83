#include "platform/write_path.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/child_test_support.h"
#include "platform/env_test_support.h"
#include "platform/record_io.h"
#include "platform/replace_file.h"

namespace vortane {
namespace {

using testenv::kNobody;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// A link at `path` to `to`, made by root and given to `owner`.
void PlantLink(const std::string& to, const std::string& path, uid_t owner) {
  ASSERT_EQ(symlink(to.c_str(), path.c_str()), 0) << path;
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

// As root, in a folder of another user's: which links a write follows, and
// that none of the ways a file is written goes through a link that is not
// root's own.
TEST(WritePathTest, OnlyThisUsersOwnLinksAreFollowed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  TestEnv env;
  chmod(env.dir().c_str(), 0755);
  const std::string secret = env.dir() + "/secret";  // root's, mode 0600
  WriteFile(secret, "root's own\n");
  chmod(secret.c_str(), 0600);
  const std::string bbs = env.dir() + "/bbs";
  ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
  ASSERT_EQ(chown(bbs.c_str(), kNobody, kNobody), 0);
  ASSERT_EQ(chdir(bbs.c_str()), 0);

  WriteFile("plain", "x");
  PlantLink(secret, "root.link", 0);
  PlantLink(secret, "nobody.link", kNobody);
  PlantLink("nobody.link", "root.to.nobody", 0);
  PlantLink("missing", "root.dangling", 0);
  struct Case {
    const char* name;
    std::string target;   // where a write goes
    std::string refusal;  // or why it goes nowhere
  };
  const std::string nobody = "a symbolic link of user nobody (uid 65534), not of this run's user: "
                             "nothing is written through it";
  const Case cases[] = {
      {"plain", "plain", ""},
      {"not.there", "not.there", ""},
      {"root.link", secret, ""},
      {"root.dangling", "missing", ""},
      {"nobody.link", "nobody.link", "nobody.link is " + nobody},
      {"root.to.nobody", "nobody.link", "root.to.nobody leads to nobody.link, " + nobody},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const WriteTarget t = ResolveForWrite(c.name);
    EXPECT_EQ(t.path, c.target);
    EXPECT_EQ(t.refusal, c.refusal);
    EXPECT_EQ(ForeignLinkNote(c.name), c.refusal);
    if (c.refusal.empty()) continue;
    // Replaced whole, rewritten in place, or found writable: none of them.
    int err = 0;
    bool in_place = false;
    EXPECT_FALSE(ReplaceFile(c.name, "planted\n", &err));
    EXPECT_EQ(err, EACCES);
    EXPECT_FALSE(WriteWholeFile(c.name, "planted\n", &err, &in_place));
    EXPECT_EQ(err, EACCES);
    EXPECT_FALSE(CanRewrite(c.name, &in_place, &err));
    EXPECT_EQ(err, EACCES);
    EXPECT_EQ(WhyNotWritten(c.name, EACCES), c.refusal);
  }
  EXPECT_EQ(WhyNotWritten("plain", EACCES), "Permission denied");
  EXPECT_EQ(ReadFile(secret), "root's own\n");

  // Root's own link is written through, and stays a link.
  int err = 0;
  bool in_place = false;
  ASSERT_TRUE(WriteWholeFile("root.link", "through root's link\n", &err, &in_place)) << strerror(err);
  EXPECT_EQ(ReadFile(secret), "through root's link\n");
  struct stat st{};
  ASSERT_EQ(lstat("root.link", &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  ASSERT_EQ(chdir(env.dir().c_str()), 0);
}

// Run as another user, the folder's owner's link (root's here) is refused as
// well: a folder's owner may not send another user's run elsewhere either.
TEST(WritePathTest, TheFolderOwnersLinkIsNoExceptionForAnotherUser) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as another user";
  TestEnv env;
  chmod(env.dir().c_str(), 0777);
  WriteFile("private", "nobody's own\n");
  chown("private", kNobody, kNobody);
  PlantLink("private", "vortane.cfg", 0);
  testenv::Unprivileged as_nobody;
  ASSERT_TRUE(as_nobody.ok());
  int err = 0;
  bool in_place = false;
  EXPECT_FALSE(WriteWholeFile("vortane.cfg", "planted\n", &err, &in_place));
  EXPECT_EQ(err, EACCES);
  EXPECT_EQ(ForeignLinkNote("vortane.cfg"),
            "vortane.cfg is a symbolic link of user root (uid 0), not of this run's user: nothing is written through it");
  EXPECT_EQ(ReadFile("private"), "nobody's own\n");
}

// The last step never follows a link, and only a regular file is opened.
TEST(WritePathTest, OnlyARegularFileIsOpened) {
  TestEnv env;
  WriteFile("file", "");
  ASSERT_EQ(symlink("file", "link"), 0);
  ASSERT_EQ(mkdir("folder", 0755), 0);
  ASSERT_EQ(mkfifo("fifo", 0644), 0);
  int reader = open("fifo", O_RDONLY | O_NONBLOCK);  // so the open would not fail for want of one
  struct Case {
    const char* path;
    int err;  // 0: opened
  };
  for (const Case& c : {Case{"file", 0}, Case{"link", EACCES}, Case{"folder", EISDIR}, Case{"fifo", EINVAL},
                        Case{"/dev/null", EINVAL}}) {
    SCOPED_TRACE(c.path);
    errno = 0;
    int fd = OpenForWrite(c.path, O_WRONLY, 0);
    EXPECT_EQ(fd >= 0, c.err == 0);
    EXPECT_EQ(fd >= 0 ? 0 : errno, c.err);
    if (fd >= 0) {
      EXPECT_EQ(fcntl(fd, F_GETFL) & O_NONBLOCK, 0) << "writes wait as long as the file needs";
      close(fd);
    }
  }
  close(reader);
}

TEST(WritePathTest, NewFilesAreMadeForTheGroupTheUmaskAllows) {
  for (mode_t mask : {mode_t{002}, mode_t{022}, mode_t{077}}) {
    const mode_t old = umask(mask);
    EXPECT_EQ(NewFileMode(), 0666 & ~mask);
    EXPECT_EQ(umask(old), mask) << "the umask is left as it was";
  }
}

}  // namespace
}  // namespace vortane
