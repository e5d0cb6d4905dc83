// Rehearsed runs (the built vortsim, a whole vortane run on the simulated
// modem) in a BBS folder that several users share: links planted by another
// user are never written through, the sysop's own link is, and the nodes of a
// group all append to one log. These run as root, and as other users through
// root; without root they are skipped.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/user_record.h"
#include "console/console_test_support.h"
#include "platform/child_test_support.h"
#include "sim/demo_records.h"

namespace vortane {
namespace {

namespace fs = std::filesystem;
using testenv::kNobody;
using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// The users of the group test: daemon and nobody, both in the group users.
constexpr uid_t kDaemon = 1;
constexpr gid_t kUsersGroup = 100;

struct SimRun {
  int exit_code = -1;
  std::string out;
  std::string err;
};

// Who runs vortsim: root itself (uid 0), or another user in `gid` alone.
struct RunAs {
  uid_t uid = 0;
  gid_t gid = 0;
  mode_t umask = 022;
};

// Runs build/vortsim with `args` in the current folder as `as`; its output
// goes to files beside the folder.
SimRun RunVortsim(const std::vector<std::string>& args, RunAs as = {}) {
  const std::string out = fs::current_path().parent_path() / "out.txt";
  const std::string err = fs::current_path().parent_path() / "err.txt";
  std::vector<std::string> all = args;
  all.insert(all.begin(), "vortsim");
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  pid_t pid = fork();
  if (pid == 0) {
    int in = open("/dev/null", O_RDONLY);
    int o = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    int e = open(err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || o < 0 || e < 0) _exit(127);
    dup2(in, 0);
    dup2(o, 1);
    dup2(e, 2);
    umask(as.umask);
    if (as.uid != 0) {
      const gid_t groups[] = {as.gid};
      if (setgroups(1, groups) != 0 || setgid(as.gid) != 0 || setuid(as.uid) != 0) _exit(126);
    }
    execv(VORTSIM_BIN, argv.data());
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  SimRun r;
  r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ReadFile(out);
  r.err = ReadFile(err);
  return r;
}

// The demo's folder in `dir`: its files, its records and its story.
void DemoFolder(const std::string& dir) {
  fs::copy(VORTANE_SOURCE_DIR "/demo", dir, fs::copy_options::recursive);
  std::string error;
  ASSERT_TRUE(WriteDemoRecords(dir, &error)) << error;
}

// A link at `path` to `to`, made by root and given to `owner`.
void PlantLink(const std::string& to, const std::string& path, uid_t owner) {
  ASSERT_EQ(symlink(to.c_str(), path.c_str()), 0) << path;
  ASSERT_EQ(lchown(path.c_str(), owner, owner), 0) << path;
}

bool IsLink(const std::string& path) {
  struct stat st{};
  return lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// A BBS user who may write the BBS's folder plants links, under the names of
// the files a run writes, to a file of root's (mode 0600); root then runs the
// demo's story with /E and /D. Nothing is written through any of them: the
// link is named with its owner, and the run goes the way it goes for a file it
// cannot write.
TEST(SharedFolderTest, NoWriteThroughAnotherUsersLink) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  struct Case {
    const char* name;     // the link planted
    std::string config;   // added to vortane.cfg
    int exit_code;
    bool line_touched;    // the call-back went ahead
  };
  const Case cases[] = {
      // The errorlevel program is said once; the run goes on.
      {"VORTEXIT.COM", "", 0, true},
      {"vortexit.com", "", 0, true},
      // A log, a trace or a record it cannot write ends the run with 100,
      // before a byte reaches the line.
      {"vortane.log", "", 100, false},
      {"vortane.deb", "", 100, false},
      {"bbs.log", "MAXILOG BBS.LOG\r\n", 100, false},
      {"lastuser.bbs", "", 100, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TestEnv env;
    chmod(env.dir().c_str(), 0755);
    const std::string bbs = env.dir() + "/bbs";
    ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
    DemoFolder(bbs);
    ASSERT_EQ(chdir(bbs.c_str()), 0);
    WriteFile("vortane.cfg", ReadFile("vortane.cfg") + c.config);
    // Root's private file: for the last-caller file it holds the caller, so
    // the run reads it through the link as before.
    const std::string secret = env.dir() + "/secret";
    const std::string secret_bytes = c.name == std::string("lastuser.bbs") ? ReadFile("lastuser.bbs") : "root's own\n";
    WriteFile(secret, secret_bytes);
    chmod(secret.c_str(), 0600);
    unlink(c.name);
    PlantLink(secret, c.name, kNobody);
    // The folder is the BBS user's, who can write it.
    for (const auto& e : fs::directory_iterator(bbs)) lchown(e.path().c_str(), kNobody, kNobody);
    ASSERT_EQ(chown(bbs.c_str(), kNobody, kNobody), 0);
    lchown(c.name, kNobody, kNobody);

    SimRun r = RunVortsim({"--sent", env.dir() + "/sent.bin", "story.scn", "/E", "/D"});
    EXPECT_EQ(r.exit_code, c.exit_code) << r.out << r.err;
    EXPECT_EQ(ReadFile(secret), secret_bytes) << "root's file is unchanged";
    EXPECT_TRUE(IsLink(c.name));
    const std::string note = std::string(c.name) +
                             " is a symbolic link of user nobody (uid 65534), not of this run's user: nothing is "
                             "written through it";
    EXPECT_NE(r.err.find(note + "\n"), std::string::npos) << r.err;
    EXPECT_EQ(r.err.find(note), r.err.rfind(note)) << "said once: " << r.err;
    const std::string sent = ReadFile(env.dir() + "/sent.bin");
    EXPECT_EQ(sent.find("ATDT") != std::string::npos, c.line_touched) << sent;
    if (c.exit_code == 100) {
      EXPECT_NE(r.err.find("I/O error on "), std::string::npos) << r.err;
      EXPECT_EQ(sent.find("Vortane  v2.01"), std::string::npos) << "nothing reached the caller";
    }
    // Where the log is the run's own, the link is named there too.
    if (c.name == std::string("VORTEXIT.COM") || c.name == std::string("lastuser.bbs")) {
      EXPECT_NE(ReadFile("vortane.log").find(" " + note + "\r\n"), std::string::npos) << ReadFile("vortane.log");
    }
    ASSERT_EQ(chdir(env.dir().c_str()), 0);
  }
}

// The sysop's own link to the last-caller file (root's, for a run as root) is
// written through as before, and stays a link.
TEST(SharedFolderTest, TheSysopsOwnLinkToTheLastCallerFileIsWrittenThrough) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root for the other user's folder";
  TestEnv env;
  chmod(env.dir().c_str(), 0755);
  const std::string bbs = env.dir() + "/bbs";
  ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
  DemoFolder(bbs);
  ASSERT_EQ(mkdir((env.dir() + "/node1").c_str(), 0755), 0);
  const std::string record = env.dir() + "/node1/lastuser.bbs";
  ASSERT_EQ(rename((bbs + "/lastuser.bbs").c_str(), record.c_str()), 0);
  ASSERT_EQ(chdir(bbs.c_str()), 0);
  PlantLink(record, "lastuser.bbs", 0);
  ASSERT_EQ(chown(bbs.c_str(), kNobody, kNobody), 0);

  SimRun r = RunVortsim({"story.scn", "/E"});
  EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
  EXPECT_EQ(r.err, "");
  EXPECT_TRUE(IsLink("lastuser.bbs"));
  const std::string bytes = ReadFile(record);
  ASSERT_GE(bytes.size(), kRecordSize);
  UserRecord written{};
  std::copy(bytes.begin(), bytes.begin() + kRecordSize, written.bytes.begin());
  EXPECT_EQ(LevelOf(written), 20) << "validated through the link";
  ASSERT_EQ(chdir(env.dir().c_str()), 0);
}

// Two nodes run by two users of one group in a folder of the group's (mode
// 2775, umask 002): the first node makes the log, the trace and the errorlevel
// program; the second appends to the same log and trace and leaves its own
// code in the errorlevel program.
TEST(SharedFolderTest, NodesOfTwoUsersShareOneLog) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to run as two users";
  TestEnv env;
  chmod(env.dir().c_str(), 0755);
  const std::string bbs = env.dir() + "/bbs";
  ASSERT_EQ(mkdir(bbs.c_str(), 0755), 0);
  DemoFolder(bbs);
  ASSERT_EQ(chdir(bbs.c_str()), 0);
  // The second caller gives a wrong password: exit code 6.
  WriteFile("wrong.scn",
            "carrier\n"
            "when \"Press ENTER to continue...\\r\" after 300 send \"\\r\" every\n"
            "dial 0 echo, 6000 result \"CONNECT 2400\", 8000 carrier\n"
            "when \"[y,n] ? \" after 700 send \"Y\"\n"
            "when \"password: \" after 900 send \"guess\\r\" every\n");
  for (const auto& e : fs::directory_iterator(bbs)) {
    chown(e.path().c_str(), kDaemon, kUsersGroup);
    chmod(e.path().c_str(), 0664);
  }
  ASSERT_EQ(chown(bbs.c_str(), kDaemon, kUsersGroup), 0);
  ASSERT_EQ(chmod(bbs.c_str(), 02775), 0);

  SimRun first = RunVortsim({"story.scn", "/E", "/D"}, {kDaemon, kUsersGroup, 002});
  EXPECT_EQ(first.exit_code, 0) << first.out << first.err;
  const std::string log_after_first = ReadFile("vortane.log");
  struct stat st{};
  ASSERT_EQ(stat("vortane.log", &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0664u);
  EXPECT_EQ(st.st_gid, kUsersGroup);
  for (const char* made : {"vortane.deb", "VORTEXIT.COM"}) {
    ASSERT_EQ(stat(made, &st), 0) << made;
    EXPECT_EQ(st.st_mode & 0777, 0664u) << made;
  }

  SimRun second = RunVortsim({"wrong.scn", "/E", "/D"}, {kNobody, kUsersGroup, 002});
  EXPECT_EQ(second.exit_code, 6) << second.out << second.err;
  EXPECT_EQ(second.err.find("I/O error"), std::string::npos) << second.err;
  const std::string log = ReadFile("vortane.log");
  EXPECT_TRUE(log.starts_with(log_after_first));
  EXPECT_NE(log.find(" Wrong password. Userfile NOT updated!", log_after_first.size()), std::string::npos) << log;
  EXPECT_NE(ReadFile("vortane.deb").find("Appending existing debug file."), std::string::npos);
  EXPECT_EQ(ReadFile("VORTEXIT.COM"), std::string("\xB8\x06\x4C\xCD\x21", 5)) << "the second node's code";
  ASSERT_EQ(chdir(env.dir().c_str()), 0);
}

}  // namespace
}  // namespace vortane
