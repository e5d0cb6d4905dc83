// vortane --check-config run on small folders: what it lists, its exit code,
// and the promise that it writes nothing and opens no port.
#include "vortane/check_config.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>

#include "platform/child_test_support.h"
#include "platform/program_run_test_support.h"
#include "platform/pty_test_support.h"

namespace vortane {
namespace {

using testenv::ReadFile;
using testenv::TestEnv;
using testenv::WriteFile;

// Every entry of the folder, with its bytes (a link as where it points).
std::map<std::string, std::string> Folder() {
  std::map<std::string, std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(".")) {
    const std::string name = e.path().filename().string();
    files[name] = e.is_symlink() ? "-> " + std::filesystem::read_symlink(e.path()).string()
                  : e.is_regular_file() ? ReadFile(name)
                                        : "(not a file)";
  }
  return files;
}

testenv::ProgramRun Check(std::vector<std::string> args = {}) {
  args.insert(args.begin(), "--check-config");
  return testenv::RunProgram(VORTANE_BIN, args);
}

// The example folder, with its port a terminal device, checks clean; nothing
// reaches the port and nothing in the folder changes, with /D too.
TEST(CheckConfigTest, TheExampleFolderIsClean) {
  TestEnv env;
  ASSERT_EQ(testenv::RunProgram(VORTSIM_BIN, {"--example", "bbs"}).exit_code, 0);
  ASSERT_EQ(chdir("bbs"), 0);
  testenv::PtyPair port;
  ASSERT_TRUE(port.ok());
  ASSERT_EQ(symlink(port.slave_path.c_str(), "com1"), 0);
  const auto before = Folder();
  for (const std::vector<std::string>& args : {std::vector<std::string>{}, {"/D", "/T1"}}) {
    testenv::ProgramRun r = Check(args);
    EXPECT_EQ(r.exit_code, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "");
  }
  EXPECT_EQ(Folder(), before);
  std::string sent;
  testenv::ReadAvailable(port.master, &sent, 50);
  EXPECT_EQ(sent, "");
  ASSERT_EQ(chdir(".."), 0);
}

// One finding of each kind, listed as FILE:LINE: what, in the order of the
// files; exit code 1.
TEST(CheckConfigTest, EveryLineThatCanNeverActIsListed) {
  TestEnv env;
  WriteFile("vortane.cfg",
            "; settings\r\nWAIT 10\r\nLEVEL 2O\r\nWIAT 20\r\nPORT 3\r\nMAXILOG nowhere\\vortane.log\r\n"
            "USERFILE users.bbs\r\n");
  WriteFile("number.bad", "(514)555-1212\r\n415-555-1212\r\n\r\n(900)###-###\r\n");
  WriteFile("callxlat.txt", "1- 1- $\r\n1-514-\r\n514- 555-\r\n");
  WriteFile("translat.txt", "(514) 555-\r\n(514)555-\r\n");
  WriteFile("call1.msg", "Hello\r\n");
  ASSERT_EQ(mkdir("call2.msg", 0755), 0);
  ASSERT_EQ(symlink("/dev/null", "com1"), 0);  // a character device, never opened
  const auto before = Folder();
  testenv::ProgramRun r = Check();
  EXPECT_EQ(r.exit_code, kExitConfigFindings);
  EXPECT_EQ(r.err, "");
  EXPECT_EQ(r.out,
            "vortane.cfg:2: WAIT 10 is too short: the caller's phone must ring and the two modems finish their "
            "handshake, which takes 20 seconds and more\n"
            "vortane.cfg:3: Not a number, ignored: LEVEL 2O (LEVEL stays 3)\n"
            "vortane.cfg:4: Unknown setting, ignored: WIAT 20\n"
            "vortane.cfg:5: PORT 3: only COM1 and COM2 are supported; a run stops with exit code 7\n"
            "NOWHERE/VORTANE.LOG: the log cannot be made (NOWHERE: No such file or directory); a run stops with "
            "exit code 100\n"
            "USERS.BBS: not found; a run skips the check for other users with the caller's number\n"
            "number.bad:2: no number (AAA)EEE-NNNN contains this line, so it never matches: \"415-555-1212\"\n"
            "number.bad:4: the pattern covers no number (AAA)EEE-NNNN (13 characters, a # for any one), so it "
            "never matches: \"(900)###-###\"\n"
            "callxlat.txt:2: the rule never applies: line 1 (prefix \"1-\") comes first for every number it would "
            "take\n"
            "callxlat.txt:3: the prefix \"514-\" begins no number written 1-AAA-EEE-NNNN, so the rule never "
            "applies\n"
            "translat.txt:2: no blank between the stored form and the dial form, so the line is ignored: "
            "\"(514)555-\"\n"
            "call2.msg: cannot be read (Is a directory); the caller is sent no text after the call-back\n"
            "sorry.msg: not found; a long-distance caller who is not called back is told nothing\n"
            "badnbr.txt: not found; a caller whose number is listed is cut without a word\n");
  EXPECT_EQ(Folder(), before);
}

// The files a run needs, there but unusable, are named with the exit code the
// run would end with; long distance on asks for the farewell, not the refusal.
TEST(CheckConfigTest, FilesARunCannotUse) {
  TestEnv env;
  chmod(".", 0755);
  WriteFile("vortane.cfg", "LD\r\n");
  for (const char* name : {"call1.msg", "call2.msg", "user.bbs", "lastuser.bbs", "number.bad", "badnbr.txt"}) {
    WriteFile(name, "");
  }
  chmod("number.bad", 0);
  WriteFile("vortane.log", "");
  chmod("vortane.log", 0444);
  ASSERT_EQ(symlink("/nonexistent/ttyUSB0", "com1"), 0);
  chmod(".", 0555);
  testenv::ProgramRun r;
  {
    testenv::Unprivileged as_nobody;
    ASSERT_TRUE(as_nobody.ok());
    r = Check();
  }
  chmod(".", 0755);
  EXPECT_EQ(r.exit_code, kExitConfigFindings);
  EXPECT_EQ(r.out,
            "com1: the link leads to no device (com1 -> /nonexistent/ttyUSB0); a run stops with exit code 7\n"
            "vortane.log: the log cannot be written (Permission denied); a run stops with exit code 100\n"
            "lastuser.bbs: cannot be written back (Permission denied); a run stops with exit code 100\n"
            "number.bad: cannot be read (Permission denied); a run stops on it with exit code 100\n"
            "User_up.msg: not found; a long-distance caller is cut without a farewell\n");
}

// What a run would meet and that no line rule shows: a line indented with a
// tab, a LEVEL the record cannot hold as written, a port device this user may
// not open for reading and writing, with what to do about it.
TEST(CheckConfigTest, WhatARunWillMeet) {
  TestEnv env;
  chmod(".", 0755);
  WriteFile("vortane.cfg", "LEVEL 20\r\n\tWAIT 45\r\n\t; a comment\r\nLEVEL 40000\r\n");
  for (const char* name : {"call1.msg", "call2.msg", "sorry.msg", "user.bbs", "vortane.log"}) WriteFile(name, "");
  chmod("vortane.log", 0666);
  testenv::PtyPair port;
  ASSERT_TRUE(port.ok());
  ASSERT_EQ(symlink(port.slave_path.c_str(), "com1"), 0);
  // A group without a name, so the test needs none of the system's.
  ASSERT_EQ(chown(port.slave_path.c_str(), 0, 4242), 0);
  const struct passwd* nobody = getpwuid(testenv::kNobody);
  const std::string user = nobody ? nobody->pw_name : std::to_string(testenv::kNobody);
  const std::string config =
      "vortane.cfg:2: Begins with a tab, ignored: <TAB>WAIT 45 (only spaces may stand before a keyword)\n"
      "vortane.cfg:4: LEVEL 40000 is above 32767: the caller's record holds the level as a signed 16-bit number, "
      "so the BBS reads it as -25536\n";
  const std::string device = "com1: com1 -> " + port.slave_path + " cannot be opened for reading and writing ";
  const std::pair<mode_t, std::string> cases[] = {
      {0660, device + "(Permission denied; rw-rw----, owner root, group 4242; " + user +
                 " is not in the group 4242: join it (adduser " + user + " 4242 as root, then log in again)); a run "
                 "stops with exit code 7\n"},
      {0620, device + "(Permission denied; rw--w----, owner root, group 4242; the group may not both read and "
                      "write it); a run stops with exit code 7\n"},
      {0666, ""},
  };
  for (const auto& [mode, finding] : cases) {
    SCOPED_TRACE(mode);
    ASSERT_EQ(chmod(port.slave_path.c_str(), mode), 0);
    testenv::ProgramRun r;
    {
      testenv::Unprivileged as_nobody;
      ASSERT_TRUE(as_nobody.ok());
      r = Check();
    }
    EXPECT_EQ(r.exit_code, kExitConfigFindings);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, config + finding);
  }
  // The run names the tab line in the same words, on standard error.
  testenv::ProgramRun run = testenv::RunProgram(VORTANE_BIN, {"/P3"});
  EXPECT_NE(run.err.find("Begins with a tab, vortane.cfg line 2 ignored: <TAB>WAIT 45 (only spaces may stand "
                         "before a keyword)"),
            std::string::npos)
      << run.err;
}

// Links another user planted under the names a run writes are named with
// their owner: a run would write through none of them.
TEST(CheckConfigTest, AnotherUsersLinksAreNamed) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to plant another user's link";
  TestEnv env;
  WriteFile("vortane.cfg", "\r\n");
  for (const char* name : {"call1.msg", "call2.msg", "sorry.msg", "user.bbs"}) WriteFile(name, "");
  WriteFile("secret", std::string(180, 'r'));
  chmod("secret", 0600);
  for (const char* name : {"vortane.log", "vortane.deb", "lastuser.bbs"}) {
    ASSERT_EQ(symlink("secret", name), 0);
    ASSERT_EQ(lchown(name, testenv::kNobody, testenv::kNobody), 0);
  }
  ASSERT_EQ(symlink("/dev/null", "com1"), 0);
  testenv::ProgramRun r = Check({"/D"});
  EXPECT_EQ(r.exit_code, kExitConfigFindings);
  const std::string link = " is a symbolic link of user nobody (uid 65534), not of this run's user: nothing is "
                           "written through it";
  EXPECT_NE(r.out.find("vortane.log: vortane.log" + link + "; a run stops with exit code 100\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("vortane.deb: vortane.deb" + link + "; a run stops with exit code 100\n"), std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find("lastuser.bbs: cannot be written back (lastuser.bbs" + link +
                       "); a run stops with exit code 100\n"),
            std::string::npos)
      << r.out;
  EXPECT_EQ(ReadFile("secret"), std::string(180, 'r'));
}

// A port chosen on the command line is named as the switch, and the PORT line
// it overrides is not.
TEST(CheckConfigTest, APortSwitchOutsideCom1AndCom2) {
  TestEnv env;
  WriteFile("vortane.cfg", "PORT 1\r\n");
  for (const char* name : {"call1.msg", "call2.msg", "sorry.msg", "user.bbs"}) WriteFile(name, "");
  testenv::ProgramRun r = Check({"/P3"});
  EXPECT_EQ(r.exit_code, kExitConfigFindings);
  EXPECT_EQ(r.out, "/P3: only COM1 and COM2 are supported; a run stops with exit code 7\n");
}

TEST(CheckConfigTest, WithoutVortaneCfgTheCodeIs2AndNothingIsMade) {
  TestEnv env;
  testenv::ProgramRun r = Check({"/D"});
  EXPECT_EQ(r.exit_code, 2);
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("VORTANE.CFG not found in current directory.."), std::string::npos) << r.err;
  EXPECT_TRUE(testenv::FolderNames().empty());
}

}  // namespace
}  // namespace vortane
